#include "fs_ops.hpp"

#include "framework/save_file.hpp"

#include <QFile>
#include <QString>

#include <sodium.h>

#include <algorithm>

namespace velbrook::framework::fs_ops {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
Error failed(const std::string& what, const fs::path& path, const std::string& cause) {
  return fail("Failed to " + what + " " + path.string() + ": " + cause);
}

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }
}  // namespace

Result<std::string> read_bytes(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return failed("read file", path, "Is a directory");
  QFile file(qpath(path));
  if (!file.open(QIODevice::ReadOnly)) return failed("read file", path, file.errorString().toStdString());
  if (file.size() > qint64(kMaxReadBytes))
    return failed("read file", path, "larger than the limit of " + std::to_string(kMaxReadBytes) + " bytes");
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return failed("read file", path, file.errorString().toStdString());
  return data.toStdString();
}

Result<std::string> read_text(const fs::path& path) {
  auto bytes = read_bytes(path);
  if (!bytes) return bytes;
  QString text = QString::fromUtf8(bytes.value().data(), qsizetype(bytes.value().size()));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text.toStdString();
}

namespace {

// Adds to the end of the file in place, creating a missing one.
Result<void> append_bytes(const fs::path& path, const std::string& bytes) {
  QFile file(qpath(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    return failed("write file", path, file.errorString().toStdString());
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush())
    return failed("write file", path, file.errorString().toStdString());
  return {};
}

Result<void> replace_bytes(const fs::path& path, const std::string& bytes) {
  auto saved = save_file(path, bytes);
  if (!saved) return failed("write file", path, saved.error());
  return {};
}

}  // namespace

Result<void> write_bytes(const fs::path& path, const std::string& bytes, const WriteOptions& options) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return failed("write file", path, "Is a directory");
  const bool present = fs::exists(path, ec);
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
    if (!ec && !fs::is_directory(path, ec)) return failed("create folder", path, "File exists");
  } else if (!fs::create_directory(path, ec) && !ec) {
    return failed("create folder", path, "File exists");
  }
  if (ec) return failed("create folder", path, ec.message());
  return {};
}

Result<json> stat(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return failed("stat", path, ec ? ec.message() : "No such file or directory");
  const bool file = fs::is_regular_file(status);
  std::uintmax_t size = 0;
  if (file) {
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
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return failed("read folder", path, ec.message());
    std::error_code entry_ec;
    const auto& entry = *it;
    entries.push_back({{"name", entry.path().filename().string()},
                       {"is_directory", entry.is_directory(entry_ec)},
                       {"is_file", entry.is_regular_file(entry_ec)},
                       {"is_symlink", entry.is_symlink(entry_ec)}});
  }
  if (ec) return failed("read folder", path, ec.message());
  std::sort(entries.begin(), entries.end(),
            [](const json& a, const json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
  return entries;
}

}  // namespace velbrook::framework::fs_ops
