#include "path_plugin.hpp"

#include "op_args.hpp"

#include "framework/app.hpp"

#include <filesystem>

namespace velbrook::framework {

namespace fs = std::filesystem;

namespace {
std::string strip_trailing_separator(fs::path p) {
  while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p.string();
}
}  // namespace

void PathPlugin::start(App& app) { folders_ = AppFolders::resolve(app.context().identifier); }

bool PathPlugin::invoke(App&, const std::string& op, Invocation& inv) {
  const auto refuse = [&](const std::string& text) {
    inv.reply.error(text);
    return true;
  };

  if (op == "resolve_directory") {
    auto directory = op_args::string(inv, op, "directory");
    if (!directory) return refuse(directory.error());
    auto sub = op_args::optional_string(inv, op, "path");
    if (!sub) return refuse(sub.error());
    auto folder = named_folder(folders_, directory.value());
    if (!folder) return refuse(op_args::invalid(op, "directory", "unknown folder " + directory.value()).message);
    if (sub.value() && fs::path(*sub.value()).is_absolute())
      return refuse(op_args::invalid(op, "path", "expected a relative path").message);
    inv.reply.ok(strip_trailing_separator(sub.value() ? (*folder / *sub.value()).lexically_normal() : *folder));
    return true;
  }

  if (op == "join" || op == "resolve") {
    auto parts = op_args::string_list(inv, op, "paths");
    if (!parts) return refuse(parts.error());
    fs::path out;
    if (op == "resolve") {
      std::error_code ec;
      out = fs::current_path(ec);
      if (ec) return refuse("Failed to resolve the working folder: " + ec.message());
    }
    for (const auto& part : parts.value()) out /= part;  // an absolute part starts over
    inv.reply.ok(strip_trailing_separator(out.lexically_normal()));
    return true;
  }

  auto path_arg = op_args::string(inv, op, "path");
  if (op != "normalize" && op != "dirname" && op != "basename" && op != "extname" && op != "is_absolute") return false;
  if (!path_arg) return refuse(path_arg.error());
  const fs::path p(path_arg.value());
  if (op == "normalize") {
    inv.reply.ok(p.empty() ? std::string(".") : strip_trailing_separator(p.lexically_normal()));
  } else if (op == "dirname") {
    inv.reply.ok(fs::path(strip_trailing_separator(p)).parent_path().string());
  } else if (op == "basename") {
    auto ext = op_args::optional_string(inv, op, "ext");
    if (!ext) return refuse(ext.error());
    std::string name = fs::path(strip_trailing_separator(p)).filename().string();
    if (ext.value() && name.size() > ext.value()->size() && name.ends_with(*ext.value()))
      name.resize(name.size() - ext.value()->size());
    inv.reply.ok(name);
  } else if (op == "extname") {
    const std::string ext = fs::path(strip_trailing_separator(p)).extension().string();
    if (ext.empty()) return refuse("Failed to get the extension of " + path_arg.value() + ": it has none");
    inv.reply.ok(ext.substr(1));
  } else {
    inv.reply.ok(p.is_absolute());
  }
  return true;
}

}  // namespace velbrook::framework
