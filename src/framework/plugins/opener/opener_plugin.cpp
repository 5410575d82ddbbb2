#include "opener_plugin.hpp"

#include "framework/net/external_url.hpp"

#include "framework/app.hpp"
#include "framework/permission.hpp"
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

// An existing absolute path, or the cause why not.
Result<std::string> existing_path(const Invocation& inv, const std::string& op) {
  auto path = op_args::string(inv, op, "path");
  if (!path) return path;
  if (path.value().find('\0') != std::string::npos)
    return op_args::invalid(op, "path", "a path must not contain a NUL character");
  if (!std::filesystem::path(path.value()).is_absolute())
    return op_args::invalid(op, "path", "expected an absolute path");
  std::error_code ec;
  if (!std::filesystem::exists(path.value(), ec))
    return fail("Failed to open " + path.value() + ": No such file or directory");
  return path;
}

}  // namespace

bool OpenerPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  const auto refuse = [&](const std::string& text) {
    inv.reply.error(text);
    return true;
  };
  if (op == "open_url") {
    auto text = op_args::string(inv, op, "url");
    if (!text) return refuse(text.error());
    auto url = parse_external_url(text.value());
    if (!url) return refuse(op_args::invalid(op, "url", url.error()).message);
    auto opened = open_with_system(url.value());
    if (!opened) return refuse(opened.error());
    inv.reply.ok();
    return true;
  }
  if (op == "open_path" || op == "reveal_item_in_dir") {
    // The page names no program: the system's default one opens the path.
    auto with = op_args::optional_string(inv, op, "with");
    if (!with) return refuse(with.error());
    if (with.value())
      return refuse(op_args::invalid(op, "with", "opening with a named program is not supported").message);
    auto path = existing_path(inv, op);
    if (!path) return refuse(path.error());
    if (op == "reveal_item_in_dir") {
      platform::show_in_file_manager(path.value(), [reply = inv.reply](Result<void> done) {
        if (done)
          reply.ok();
        else
          reply.error(done.error());
      });
      return true;
    }
    const auto& allowed = app.context().capability.open_path_allow;
    if (std::none_of(allowed.begin(), allowed.end(),
                     [&](const std::string& pattern) { return scope_pattern_matches(pattern, path.value()); }))
      return refuse("forbidden path: " + path.value());
    auto opened = open_with_system(QUrl::fromLocalFile(QString::fromStdString(path.value())));
    if (!opened) return refuse(opened.error());
    inv.reply.ok();
    return true;
  }
  return false;
}

}  // namespace velbrook::framework
