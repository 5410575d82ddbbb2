// The updater's reading of a release manifest and its version comparison.
// An update is offered only for a newer version with a package URL and a
// signature; the comparison is an order (reflexive, antisymmetric,
// transitive), and a version's numbers are read without wrapping around.
#include "fuzz_check.hpp"

#include "framework/plugins/updater/semver.hpp"
#include "framework/plugins/updater/update_manifest.hpp"

#include <string>

namespace {

using namespace velbrook;
using namespace velbrook::framework::updater;

int sign(int value) { return (value > 0) - (value < 0); }

std::string text_of(const SemVer& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  for (std::size_t i = 0; i < v.pre_release.size(); ++i) out += (i == 0 ? "-" : ".") + v.pre_release[i];
  return out;
}

// The major.minor.patch part as written: what is left after an optional "v"
// and before the first "-" or "+".
std::string_view core_of(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  return text.substr(0, text.find_first_of("-+"));
}

void check_versions(std::string_view a_text, std::string_view b_text, std::string_view c_text) {
  const auto a = parse_semver(a_text), b = parse_semver(b_text), c = parse_semver(c_text);
  if (a) {
    FUZZ_CHECK(compare(*a, *a) == 0);
    const auto again = parse_semver(text_of(*a));
    FUZZ_CHECK(again && compare(*again, *a) == 0 && again->pre_release == a->pre_release);
    const std::string numbers =
        std::to_string(a->major) + "." + std::to_string(a->minor) + "." + std::to_string(a->patch);
    FUZZ_CHECK(core_of(a_text) == numbers);
  }
  if (a && b) FUZZ_CHECK(sign(compare(*a, *b)) == -sign(compare(*b, *a)));
  if (a && b && c && compare(*a, *b) <= 0 && compare(*b, *c) <= 0) FUZZ_CHECK(compare(*a, *c) <= 0);
}

void check_manifest(const std::string& body, const std::string& current) {
  const auto update = read_manifest(body, current, "linux-x86_64");
  if (!update || !update.value()) return;
  const Update& offered = *update.value();
  const auto offered_version = parse_semver(offered.version), current_version = parse_semver(current);
  FUZZ_CHECK(offered_version && current_version && compare(*offered_version, *current_version) > 0);
  FUZZ_CHECK(!offered.url.empty() && !offered.signature.empty());
}

}  // namespace

// Fields: manifest body, current version, two more versions to compare.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::fields(fuzz::as_text(data, size), 4);
  check_manifest(std::string(parts[0]), "1.0.0");
  if (!parts[1].empty()) check_manifest(std::string(parts[0]), std::string(parts[1]));
  check_versions(parts[1], parts[2], parts[3]);
  return 0;
}
