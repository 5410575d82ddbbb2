#include "framework/base64.hpp"
#include "fs_plugin.hpp"

#include "fs_ops.hpp"

#include "framework/app.hpp"
#include "framework/op_args.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>

namespace velbrook::framework {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
const std::set<std::string> kOperations = {"read_file", "read_text_file", "write_file", "write_text_file", "exists",
                                           "create",    "remove",         "mkdir",      "read_dir",        "stat"};

using Work = std::function<Result<json>(const fs::path&)>;

Result<json> done_or_error(const Result<void>& done) {
  if (!done) return Error{done.error()};
  return json(nullptr);
}

Result<fs_ops::WriteOptions> write_options(const Invocation& inv, const std::string& op) {
  auto append = op_args::optional_boolean(inv, op, "append", false);
  if (!append) return Error{append.error()};
  auto create = op_args::optional_boolean(inv, op, "create", true);
  if (!create) return Error{create.error()};
  auto create_new = op_args::optional_boolean(inv, op, "create_new", false);
  if (!create_new) return Error{create_new.error()};
  return fs_ops::WriteOptions{append.value(), create.value(), create_new.value()};
}

// The most bytes a read may return: `max_bytes` when the page names a
// smaller bound than the service's own.
Result<std::uint64_t> read_limit(const Invocation& inv, const std::string& op) {
  auto max_bytes = op_args::optional_int32(inv, op, "max_bytes", std::numeric_limits<std::int32_t>::max());
  if (!max_bytes) return Error{max_bytes.error()};
  if (max_bytes.value() < 0) return op_args::invalid(op, "max_bytes", "expected a size in bytes");
  return std::min<std::uint64_t>(std::uint64_t(max_bytes.value()), fs_ops::kMaxReadBytes);
}

// The bytes to write: `data` as Base64 for write_file, `contents` as text for write_text_file.
Result<std::string> bytes_to_write(const Invocation& inv, const std::string& op) {
  if (op == "write_text_file") return op_args::string(inv, op, "contents");
  auto data = op_args::string(inv, op, "data");
  if (!data) return data;
  auto decoded = velbrook::decode_base64(data.value());
  if (!decoded) return op_args::invalid(op, "data", "expected the bytes as standard Base64 text");
  return std::move(*decoded);
}

// The operation's work on its (checked) path; fails for malformed arguments.
Result<Work> work_for(const Invocation& inv, const std::string& op) {
  if (op == "read_file" || op == "read_text_file") {
    auto limit = read_limit(inv, op);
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
    auto options = write_options(inv, op);
    if (!options) return Error{options.error()};
    auto bytes = bytes_to_write(inv, op);
    if (!bytes) return Error{bytes.error()};
    return Work([bytes = std::move(bytes.value()), options = options.value()](const fs::path& p) {
      return done_or_error(fs_ops::write_bytes(p, bytes, options));
    });
  }
  if (op == "exists") return Work([](const fs::path& p) -> Result<json> { return json(fs_ops::exists(p)); });
  if (op == "create") return Work([](const fs::path& p) { return done_or_error(fs_ops::create(p)); });
  if (op == "stat") return Work([](const fs::path& p) { return fs_ops::stat(p); });
  if (op == "remove" || op == "mkdir") {
    auto recursive = op_args::optional_boolean(inv, op, "recursive", false);
    if (!recursive) return Error{recursive.error()};
    const bool r = recursive.value();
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
  if (!kOperations.count(op)) return false;
  const Reply reply = inv.reply;
  const auto refuse = [&](const std::string& text) {
    reply.error(text);
    return true;
  };

  // The target: `path`, absolute, or relative to one of the program's folders named by `base_dir`.
  auto path_arg = op_args::string(inv, op, "path");
  if (!path_arg) return refuse(path_arg.error());
  auto base_arg = op_args::optional_string(inv, op, "base_dir");
  if (!base_arg) return refuse(base_arg.error());
  std::optional<fs::path> base;
  if (base_arg.value()) {
    if (!is_app_folder_name(*base_arg.value()))
      return refuse(
          op_args::invalid(op, "base_dir", "expected one of app_config, app_data, app_local_data, app_cache, app_log")
              .message);
    base = named_folder(folders_, *base_arg.value());
    if (!base) return refuse("Failed to resolve the folder " + *base_arg.value());
  }
  auto absolute = absolute_request_path(path_arg.value(), base);
  if (!absolute) return refuse(op_args::invalid(op, "path", absolute.error()).message);

  // Every other argument is read before anything else, so that a malformed
  // call and a refused one both leave the disk alone.
  auto work = work_for(inv, op);
  if (!work) return refuse(work.error());

  // Removing acts on the entry itself (a link, not what it points to); every
  // other operation on the resolved file. The check resolves links, so it
  // runs on the worker, right before the operation, on exactly that path.
  const bool entry_itself = op == "remove";
  asio::post(app.runtime().executor(), [scope = scope_, target = absolute.value(), sent = path_arg.value(),
                                        work = std::move(work.value()), entry_itself, reply] {
    const fs::path resolved = entry_itself ? resolve_entry_for_scope(target) : resolve_for_scope(target);
    if (!scope || !scope->contains(resolved)) return reply.error("forbidden path: " + sent);
    auto result = work(resolved);
    if (result)
      reply.ok(result.value());
    else
      reply.error(result.error());
  });
  return true;
}

}  // namespace velbrook::framework
