/*
 * Answers the pages' path operations. start() resolves the program's folders once from the app
 * identifier. invoke() reads each operation's arguments, computes the answer with
 * std::filesystem's lexical functions and replies through the invocation. When an argument is
 * malformed, read_operation_args has already answered, so invoke returns true without replying
 * again; it returns false only for an operation name it does not have.
 */
#include "framework/path_plugin.hpp"

#include "framework/command_args.hpp"
#include "framework/op_args.hpp"

#include "framework/app.hpp"

#include <filesystem>

namespace velbrook::framework {

namespace fs = std::filesystem;

namespace {
// Drops trailing separators, so "a/b/" becomes "a/b"; a root such as "/" and the empty path have
// no relative path and stay as they are.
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
    const auto args = read_operation_args(inv, op, {{"directory", ArgType::String}, {"path", ArgType::OptionalString}});
    if (!args) return true;
    const auto& directory = args->string("directory");
    const auto& sub = args->optional_string("path");
    auto folder = named_folder(folders_, directory);
    if (!folder) return refuse(op_args::invalid(op, "directory", "unknown folder " + directory).message);
    // An absolute sub-path would replace the folder under operator/, so it is refused.
    if (sub && fs::path(*sub).is_absolute())
      return refuse(op_args::invalid(op, "path", "expected a relative path").message);
    // lexically_normal turns folder/"a/../b/" into folder/b/, and the trailing separator is then
    // dropped.
    inv.reply.ok(strip_trailing_separator(sub ? (*folder / *sub).lexically_normal() : *folder));
    return true;
  }

  if (op == "join" || op == "resolve") {
    const auto args = read_operation_args(inv, op, {{"paths", ArgType::StringList}});
    if (!args) return true;
    fs::path out;
    if (op == "resolve") {
      std::error_code ec;
      // resolve starts from the working folder, so relative parts land under it; join starts from
      // an empty path.
      out = fs::current_path(ec);
      if (ec) return refuse("Failed to resolve the working folder: " + ec.message());
    }
    for (const auto& part : args->string_list("paths")) out /= part;  // an absolute part starts over
    inv.reply.ok(strip_trailing_separator(out.lexically_normal()));
    return true;
  }

  // Unknown names return false here, before any argument is read, so no reply is sent for them.
  if (op != "normalize" && op != "dirname" && op != "basename" && op != "extname" && op != "is_absolute") return false;
  std::vector<ArgSpec> specs = {{"path", ArgType::String}};
  if (op == "basename") specs.push_back({"ext", ArgType::OptionalString});
  const auto args = read_operation_args(inv, op, specs);
  if (!args) return true;
  const std::string& path = args->string("path");
  const fs::path p(path);
  if (op == "normalize") {
    // An empty path answers "."; otherwise "a/./b/" gives "a/b".
    inv.reply.ok(p.empty() ? std::string(".") : strip_trailing_separator(p.lexically_normal()));
  } else if (op == "dirname") {
    // Stripping the separator first gives "a/b/" the same dirname, "a", as "a/b".
    inv.reply.ok(fs::path(strip_trailing_separator(p)).parent_path().string());
  } else if (op == "basename") {
    const auto& ext = args->optional_string("ext");
    std::string name = fs::path(strip_trailing_separator(p)).filename().string();
    // The suffix is cut only when something would remain: "x.txt" with ".txt" gives "x", while
    // ".txt" with ".txt" stays ".txt".
    if (ext && name.size() > ext->size() && name.ends_with(*ext)) name.resize(name.size() - ext->size());
    inv.reply.ok(name);
  } else if (op == "extname") {
    const std::string ext = fs::path(strip_trailing_separator(p)).extension().string();
    // extension() of "a.tar.gz" is ".gz", answered as "gz". A name without a dot is refused, and
    // so is a dot file such as ".bashrc", whose extension is empty.
    if (ext.empty()) return refuse("Failed to get the extension of " + path + ": it has none");
    inv.reply.ok(ext.substr(1));
  } else {
    inv.reply.ok(p.is_absolute());
  }
  return true;
}

// All eight operations sit in the one set core:path:default, so a capability naming it grants them
// all.
PermissionSets PathPlugin::permissions() const {
  return {
      {"core:path:default",
       {"plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize", "plugin:path|join",
        "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename", "plugin:path|is_absolute"}},
  };
}

}  // namespace velbrook::framework
