/*
 * Answers the opener operations. open_url hands a checked external address to the desktop's
 * handler. open_path opens an existing absolute path that matches one of the capability's
 * open-path patterns. reveal_item_in_dir shows an existing absolute path in its folder without
 * checking those patterns. Each refusal answers the caller and still returns true, so only unknown
 * operations fall through.
 */
#include "framework/plugins/opener/opener_plugin.hpp"

#include "framework/net/external_url.hpp"

#include "framework/app.hpp"
#include "framework/permission.hpp"
#include "framework/command_args.hpp"
#include "framework/op_args.hpp"
#include "platform/file_manager.hpp"

#include <QDesktopServices>

#include <algorithm>
#include <filesystem>

namespace velbrook::framework {

namespace {

Result<void> open_with_system(const QUrl& url) {
  if (!QDesktopServices::openUrl(url)) return fail("Failed to open " + url.toString().toStdString());
  return {};
}

// Nothing when `path` is an existing absolute path, else the cause why not.
Result<void> check_existing_path(const std::string& op, const std::string& path) {
  // The checks run in order: a NUL character, then a relative path, then a missing file. A failure
  // inside exists counts as a missing file.
  if (path.find('\0') != std::string::npos)
    return op_args::invalid(op, "path", "a path must not contain a NUL character");
  if (!std::filesystem::path(path).is_absolute()) return op_args::invalid(op, "path", "expected an absolute path");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return fail("Failed to open " + path + ": No such file or directory");
  return {};
}

}  // namespace

bool OpenerPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  const auto refuse = [&](const std::string& text) {
    inv.reply.error(text);
    return true;
  };
  if (op == "open_url") {
    const auto args = read_operation_args(inv, op, {{"url", ArgType::String}});
    if (!args) return true;
    auto url = parse_external_url(args->string("url"));
    if (!url) return refuse(op_args::invalid(op, "url", url.error()).message);
    auto opened = open_with_system(url.value());
    if (!opened) return refuse(opened.error());
    inv.reply.ok();
    return true;
  }
  if (op == "open_path" || op == "reveal_item_in_dir") {
    // The page names no program: the system's default one opens the path.
    const auto args = read_operation_args(inv, op, {{"with", ArgType::OptionalString}, {"path", ArgType::String}});
    if (!args) return true;
    // Any "with" value, even an empty string, is refused.
    if (args->optional_string("with"))
      return refuse(op_args::invalid(op, "with", "opening with a named program is not supported").message);
    const std::string& path = args->string("path");
    if (auto usable = check_existing_path(op, path); !usable) return refuse(usable.error());
    if (op == "reveal_item_in_dir") {
      // The reply is copied into the callback and answered when the reveal ends, so invoke returns
      // before the outcome is known.
      platform::show_in_file_manager(path, [reply = inv.reply](Result<void> done) {
        if (done)
          reply.ok();
        else
          reply.error(done.error());
      });
      return true;
    }
    const auto& allowed = app.context().capability.open_path_allow;
    // The path must match at least one pattern, so an empty list refuses every path.
    if (std::none_of(allowed.begin(), allowed.end(),
                     [&](const std::string& pattern) { return scope_pattern_matches(pattern, path); }))
      return refuse("forbidden path: " + path);
    auto opened = open_with_system(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (!opened) return refuse(opened.error());
    inv.reply.ok();
    return true;
  }
  return false;
}

PermissionSets OpenerPlugin::permissions() const {
  // open_path sits in its own set, so the default set grants no path opening.
  return {
      {"opener:default", {"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"}},
      {"opener:allow-open-path", {"plugin:opener|open_path"}},
  };
}

}  // namespace velbrook::framework
