#include "framework/base64.hpp"
#include "framework/plugins/fs/fs_plugin.hpp"

#include "framework/plugins/fs/fs_ops.hpp"

#include "framework/app.hpp"
#include "framework/command_args.hpp"
#include "framework/op_args.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>

namespace velbrook::framework {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The arguments of a write: how to open the file, then the bytes in `bytes`.
std::vector<ArgSpec> write_args(ArgSpec bytes) {
  return {{"append", ArgType::OptionalBool},
          {"create", ArgType::OptionalBool},
          {"create_new", ArgType::OptionalBool},
          std::move(bytes)};
}

// Each operation's arguments beside the target's `path` and `base_dir`.
const std::map<std::string, std::vector<ArgSpec>>& operation_args() {
  static const std::map<std::string, std::vector<ArgSpec>> table = {
      {"read_file", {{"max_bytes", ArgType::OptionalInt32}}},
      {"read_text_file", {{"max_bytes", ArgType::OptionalInt32}}},
      {"write_file", write_args({"data", ArgType::String})},
      {"write_text_file", write_args({"contents", ArgType::String})},
      {"exists", {}},
      {"create", {}},
      {"remove", {{"recursive", ArgType::OptionalBool}}},
      {"mkdir", {{"recursive", ArgType::OptionalBool}}},
      {"read_dir", {}},
      {"stat", {}},
  };
  return table;
}

using Work = std::function<Result<json>(const fs::path&)>;

Result<json> done_or_error(const Result<void>& done) {
  if (!done) return done.failure();
  return json(nullptr);
}

// The most bytes a read may return: `max_bytes` when the page names a
// smaller bound than the service's own.
Result<std::uint64_t> read_limit(const CommandArgs& args, const std::string& op) {
  const std::int32_t max_bytes = args.optional_int32("max_bytes").value_or(std::numeric_limits<std::int32_t>::max());
  if (max_bytes < 0) return op_args::invalid(op, "max_bytes", "expected a size in bytes");
  return std::min<std::uint64_t>(std::uint64_t(max_bytes), fs_ops::kMaxReadBytes);
}

// The bytes to write: `data` as Base64 for write_file, `contents` as text for write_text_file.
Result<std::string> bytes_to_write(const CommandArgs& args, const std::string& op) {
  if (op == "write_text_file") return args.string("contents");
  auto decoded = velbrook::decode_base64(args.string("data"));
  if (!decoded) return op_args::invalid(op, "data", "expected the bytes as standard Base64 text");
  return std::move(*decoded);
}

// The operation's work on its (checked) path; fails for malformed arguments.
Result<Work> work_for(const CommandArgs& args, const std::string& op) {
  if (op == "read_file" || op == "read_text_file") {
    auto limit = read_limit(args, op);
    if (!limit) return Error{limit.error()};
    if (op == "read_file")
      return Work([limit = limit.value()](const fs::path& p) -> Result<json> {
        auto bytes = fs_ops::read_bytes(p, limit);
        if (!bytes) return Error{bytes.error()};
        return json(velbrook::encode_base64(bytes.value()));
      });
    return Work([limit = limit.value()](const fs::path& p) -> Result<json> {
      auto text = fs_ops::read_text(p, limit);
      if (!text) return Error{text.error()};
      return json(text.value());
    });
  }
  if (op == "write_file" || op == "write_text_file") {
    const fs_ops::WriteOptions options{args.optional_boolean("append").value_or(false),
                                       args.optional_boolean("create").value_or(true),
                                       args.optional_boolean("create_new").value_or(false)};
    auto bytes = bytes_to_write(args, op);
    if (!bytes) return Error{bytes.error()};
    return Work([bytes = std::move(bytes.value()), options](const fs::path& p) {
      return done_or_error(fs_ops::write_bytes(p, bytes, options));
    });
  }
  if (op == "exists") return Work([](const fs::path& p) -> Result<json> { return json(fs_ops::exists(p)); });
  if (op == "create") return Work([](const fs::path& p) { return done_or_error(fs_ops::create(p)); });
  if (op == "stat") return Work([](const fs::path& p) { return fs_ops::stat(p); });
  if (op == "remove" || op == "mkdir") {
    const bool r = args.optional_boolean("recursive").value_or(false);
    if (op == "remove") return Work([r](const fs::path& p) { return done_or_error(fs_ops::remove(p, r)); });
    return Work([r](const fs::path& p) { return done_or_error(fs_ops::make_dir(p, r)); });
  }
  return Work([](const fs::path& p) -> Result<json> {
    auto entries = fs_ops::read_dir(p);
    if (!entries) return Error{entries.error()};
    return entries.value();
  });
}
}  // namespace

void FsPlugin::start(App& app) {
  folders_ = AppFolders::resolve(app.context().identifier);
  scope_ = std::make_shared<FsScope>(folders_.all());
  if (!app.manage(scope_)) scope_ = app.state<FsScope>();
}

bool FsPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  const auto extra = operation_args().find(op);
  if (extra == operation_args().end()) return false;
  const Reply reply = inv.reply;
  const auto refuse = [&](const std::string& text) {
    reply.error(text);
    return true;
  };

  // The target: `path`, absolute, or relative to one of the program's folders
  // named by `base_dir`. Every argument is read before anything else, so that
  // a malformed call and a refused one both leave the disk alone.
  std::vector<ArgSpec> specs = {{"path", ArgType::String}, {"base_dir", ArgType::OptionalString}};
  specs.insert(specs.end(), extra->second.begin(), extra->second.end());
  const auto args = read_operation_args(inv, op, specs);
  if (!args) return true;
  const std::string& sent = args->string("path");
  std::optional<fs::path> base;
  if (const auto& base_dir = args->optional_string("base_dir")) {
    if (!is_app_folder_name(*base_dir))
      return refuse(
          op_args::invalid(op, "base_dir", "expected one of app_config, app_data, app_local_data, app_cache, app_log")
              .message);
    base = named_folder(folders_, *base_dir);
    if (!base) return refuse("Failed to resolve the folder " + *base_dir);
  }
  auto absolute = absolute_request_path(sent, base);
  if (!absolute) return refuse(op_args::invalid(op, "path", absolute.error()).message);
  auto work = work_for(*args, op);
  if (!work) return refuse(work.error());

  // Removing acts on the entry itself (a link, not what it points to); every
  // other operation on the resolved file. The check resolves links, so it
  // runs on the worker, right before the operation, on exactly that path.
  const bool entry_itself = op == "remove";
  asio::post(app.runtime().executor(),
             [scope = scope_, target = absolute.value(), sent, work = std::move(work.value()), entry_itself, reply] {
               const fs::path resolved = entry_itself ? resolve_entry_for_scope(target) : resolve_for_scope(target);
               if (!scope || !scope->contains(resolved)) return reply.error("forbidden path: " + sent);
               auto result = work(resolved);
               if (result)
                 reply.ok(result.value());
               else
                 reply.error(result.failure());
             });
  return true;
}

PermissionSets FsPlugin::permissions() const {
  return {
      {"fs:default",
       {"plugin:fs|open", "plugin:fs|read_dir", "plugin:fs|read_text_file_lines", "plugin:fs|read_text_file_lines_next",
        "plugin:fs|close"}},
      {"fs:allow-read", {"plugin:fs|read"}},
      {"fs:allow-write", {"plugin:fs|write"}},
      {"fs:allow-read-file", {"plugin:fs|read_file"}},
      {"fs:allow-write-file", {"plugin:fs|write_file"}},
      {"fs:allow-read-text-file",
       {"plugin:fs|read_text_file", "plugin:fs|read_text_file_lines", "plugin:fs|read_text_file_lines_next"}},
      {"fs:allow-write-text-file", {"plugin:fs|write_text_file"}},
      {"fs:allow-create", {"plugin:fs|create"}},
      {"fs:allow-remove", {"plugin:fs|remove"}},
      {"fs:allow-mkdir", {"plugin:fs|mkdir"}},
      {"fs:allow-exists", {"plugin:fs|exists"}},
      {"fs:allow-stat", {"plugin:fs|stat"}},
  };
}

}  // namespace velbrook::framework
