/*
 * Decides from the update endpoint's JSON manifest whether a newer release exists, and picks the
 * package for this host. current_target builds the key "os-arch" from the platform flags and the
 * compiler's architecture macros. read_manifest compares the versions before it looks at any
 * platform entry.
 */
#include "framework/plugins/updater/update_manifest.hpp"

#include "framework/plugins/updater/semver.hpp"

#include "platform/os_info.hpp"

namespace velbrook::framework::updater {

using nlohmann::json;

std::string current_target() {
  // The manifest names macOS "darwin", unlike the "os" service's "macos".
  const std::string os = platform::kWindows ? "windows" : platform::kMacos ? "darwin" : "linux";
#if defined(__x86_64__) || defined(_M_X64)
  const std::string arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  const std::string arch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  const std::string arch = "i686";
#else
  const std::string arch = "unknown";
#endif
  return os + "-" + arch;
}

Result<std::optional<Update>> read_manifest(const std::string& body, const std::string& current_version,
                                            const std::string& target) {
  // With exceptions off, bad JSON gives a discarded value, which is checked before the object
  // test.
  const json manifest = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded() || !manifest.is_object()) return fail("Invalid update manifest: not a JSON object");
  const auto version_field = manifest.find("version");
  if (version_field == manifest.end() || !version_field->is_string())
    return fail("Invalid update manifest: `version` is missing");
  const auto offered = parse_semver(version_field->get<std::string>());
  if (!offered) return fail("Invalid update manifest: `version` is not a semantic version");
  const auto current = parse_semver(current_version);
  if (!current) return fail("Invalid current version: " + current_version);
  // A version that is not newer is a success with no update, returned before `platforms` is read,
  // so such a manifest needs no package for this target.
  if (compare(*offered, *current) <= 0) return std::optional<Update>{};

  // A missing or non-string field reads as an empty string.
  const auto text = [&](const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object())
    return fail("Invalid update manifest: `platforms` is missing");
  const auto platform = platforms->find(target);
  if (platform == platforms->end() || !platform->is_object())
    return fail("The update manifest has no package for " + target);
  Update update;
  // The version is kept as the manifest wrote it, for example with a leading "v".
  update.version = version_field->get<std::string>();
  update.current_version = current_version;
  update.date = text(manifest, "pub_date");
  update.notes = text(manifest, "notes");
  update.url = text(*platform, "url");
  update.signature = text(*platform, "signature");
  // Notes and date may be empty, but a package without a url or a signature is an error.
  if (update.url.empty() || update.signature.empty())
    return fail("Invalid update manifest: the package for " + target + " needs a `url` and a `signature`");
  return std::optional<Update>(std::move(update));
}

}  // namespace velbrook::framework::updater
