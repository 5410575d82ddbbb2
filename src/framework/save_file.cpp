#include "framework/save_file.hpp"

#include "core/write_refusal.hpp"
#include "platform/system_files.hpp"

#include <QSaveFile>
#include <QString>

#include <spdlog/spdlog.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace velbrook::framework {

namespace {

// The cause of a failed step: the system's word for `error_number` when the
// step left one, else what the file reports.
Error failed(const std::filesystem::path& path, const char* step, int error_number, const QSaveFile& file) {
  const std::string cause =
      error_number != 0 ? std::generic_category().message(error_number) : file.errorString().toStdString();
  spdlog::warn("file: cannot write {} ({}): {} (errno {})", path.string(), step, cause, error_number);
  return fail(write_refusal(error_number), cause);
}

}  // namespace

Result<void> save_file(const std::filesystem::path& path, std::string_view bytes) {
  QSaveFile file(QString::fromStdString(path.string()));
  // Unbuffered, so that a write the disk refuses fails here with its cause
  // instead of later inside a flush whose outcome the commit does not check.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed(path, "open", errno, file);
  errno = 0;
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    const int error_number = errno;
    file.cancelWriting();
    return failed(path, "write", error_number, file);
  }
  if (const int error_number = platform::sync_written_file(file.handle(), bytes.size()); error_number != 0) {
    file.cancelWriting();
    return failed(path, "sync", error_number, file);
  }
  errno = 0;
  if (!file.commit()) return failed(path, "commit", errno, file);
  return {};
}

}  // namespace velbrook::framework
