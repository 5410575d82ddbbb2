/*
 * File operations for the services. Each returns a Result whose error reads "Failed to <what>
 * <path>: <cause>" and carries a Refusal kind. Reads go through platform::read_regular_file,
 * capped at kMaxReadBytes. Writes are first checked against WriteOptions, then either added to the
 * file in place through QFile or replace it whole through save_file. The other helpers use the
 * error_code overloads of std::filesystem, so failures come back as Results rather than
 * exceptions.
 */
#include "framework/plugins/fs/fs_ops.hpp"

#include "core/write_refusal.hpp"
#include "framework/save_file.hpp"
#include "platform/system_files.hpp"

#include <QFile>
#include <QString>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace velbrook::framework::fs_ops {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
Error failed(const std::string& what, const fs::path& path, const std::string& cause,
             Refusal refusal = Refusal::Failed) {
  return fail(refusal, "Failed to " + what + " " + path.string() + ": " + cause);
}

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }
}  // namespace

namespace {
// "20 MiB" for whole mebibytes, else the bytes.
std::string shown_size(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // For example, 20971520 gives "20 MiB" and 1000 gives "1000 bytes".
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}
}  // namespace

Result<std::string> read_bytes(const fs::path& path, std::uint64_t limit) {
  // A caller can lower the read limit but never raise it above kMaxReadBytes.
  limit = std::min(limit, kMaxReadBytes);
  auto read = platform::read_regular_file(path, limit);
  switch (read.refusal) {
    case platform::ReadRefusal::None: return std::move(read.bytes);
    case platform::ReadRefusal::NotRegular: return failed("read file", path, "Not a regular file");
    case platform::ReadRefusal::TooLarge:
      return failed("read file", path, "File is too large (limit " + shown_size(limit) + ")");
    case platform::ReadRefusal::Content:
    // Content and System refusals fall through to the errno text below.
    case platform::ReadRefusal::System: break;
  }
  return failed("read file", path, std::generic_category().message(read.error_number));
}

Result<std::string> read_text(const fs::path& path, std::uint64_t limit) {
  auto bytes = read_bytes(path, limit);
  if (!bytes) return bytes;
  // Qt replaces invalid UTF-8 sequences with U+FFFD rather than failing.
  QString text = QString::fromUtf8(bytes.value().data(), qsizetype(bytes.value().size()));
  // A leading byte-order mark is dropped, so it does not show up in the text.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text.toStdString();
}

namespace {

// The cause of a failed step of an addition: the system's word for the errno
// that the step left (Qt reports a failed flush as "Unknown error"), which
// also tells a full disk apart.
Error append_failed(const fs::path& path, int error_number, const QFile& file) {
  // When no errno was left, Qt's own error text is used instead.
  const std::string cause =
      error_number != 0 ? std::generic_category().message(error_number) : file.errorString().toStdString();
  return failed("write file", path, cause, write_refusal(error_number));
}

// Adds to the end of the file in place, creating a missing one.
Result<void> append_bytes(const fs::path& path, const std::string& bytes) {
  QFile file(qpath(path));
  // errno is cleared before each step, so a value left by an earlier call is never reported as
  // this step's cause.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return append_failed(path, errno, file);
  errno = 0;
  // A short write and a failed flush both count as failures.
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush())
    return append_failed(path, errno, file);
  return {};
}

Result<void> replace_bytes(const fs::path& path, const std::string& bytes) {
  auto saved = save_file(path, bytes);
  // save_file's refusal kind is kept, wrapped in this module's message.
  if (!saved) return failed("write file", path, saved.error(), saved.failure().refusal);
  return {};
}

}  // namespace

Result<void> write_bytes(const fs::path& path, const std::string& bytes, const WriteOptions& options) {
  std::error_code ec;
  // A directory is refused before the existence checks.
  if (fs::is_directory(path, ec)) return failed("write file", path, "Is a directory");
  // An error here reads as absent, which then falls under the create rules.
  const bool present = fs::exists(path, ec);
  // create_new needs the file to be absent. With neither create flag set, the file must already
  // exist.
  if (options.create_new && present) return failed("write file", path, "File exists");
  if (!options.create && !options.create_new && !present)
    return failed("write file", path, "No such file or directory");
  return options.append ? append_bytes(path, bytes) : replace_bytes(path, bytes);
}

bool exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

Result<void> create(const fs::path& path) { return write_bytes(path, {}, WriteOptions{}); }

Result<void> remove(const fs::path& path, bool recursive) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present, and the link
  // itself is what gets removed.
  if (!fs::exists(fs::symlink_status(path, ec))) return failed("remove", path, "No such file or directory");
  if (recursive)
    fs::remove_all(path, ec);
  else
    fs::remove(path, ec);
  if (ec) return failed("remove", path, ec.message());
  return {};
}

Result<void> make_dir(const fs::path& path, bool recursive) {
  std::error_code ec;
  if (recursive) {
    fs::create_directories(path, ec);
    // create_directories reports no error when the path already exists. A file already at the path
    // is refused, while an existing folder succeeds.
    if (!ec && !fs::is_directory(path, ec)) return failed("create folder", path, "File exists");
  } else if (!fs::create_directory(path, ec) && !ec) {
    return failed("create folder", path, "File exists");
  }
  // write_refusal classifies the error code, so a full disk gets its own refusal kind.
  if (ec) return failed("create folder", path, ec.message(), write_refusal(ec));
  return {};
}

Result<json> stat(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  // status follows links, so a dangling link reads as missing.
  if (ec || !fs::exists(status)) return failed("stat", path, ec ? ec.message() : "No such file or directory");
  const bool file = fs::is_regular_file(status);
  std::uintmax_t size = 0;
  if (file) {
    // Only regular files report a size; folders and other entries report 0.
    size = fs::file_size(path, ec);
    if (ec) return failed("stat", path, ec.message());
  }
  return json{{"size", size}, {"is_file", file}, {"is_directory", fs::is_directory(status)}};
}

Result<json> read_dir(const fs::path& path) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return failed("read folder", path, ec.message());
  json entries = json::array();
  // increment reports its error through ec. That error is checked on the next pass and again after
  // the loop.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return failed("read folder", path, ec.message());
    // Errors for one entry are ignored, and the flag they affect reads as false.
    std::error_code entry_ec;
    const auto& entry = *it;
    entries.push_back({{"name", entry.path().filename().string()},
                       {"is_directory", entry.is_directory(entry_ec)},
                       {"is_file", entry.is_regular_file(entry_ec)},
                       {"is_symlink", entry.is_symlink(entry_ec)}});
  }
  if (ec) return failed("read folder", path, ec.message());
  // Entries are sorted by name, byte by byte, because directory order is unspecified.
  std::sort(entries.begin(), entries.end(),
            [](const json& a, const json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
  return entries;
}

}  // namespace velbrook::framework::fs_ops
