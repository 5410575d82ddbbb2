/*
 * Reads and writes whole files through raw descriptors behind a few per-platform wrappers, so the
 * same logic runs on POSIX and on the Windows C runtime. read_regular_file opens the file, checks
 * its kind and size on the open descriptor, then reads into a buffer that grows toward limit + 1.
 * write_new_file creates the file exclusively, writes it, calls sync_written_file and removes the
 * file on any failure. Errors come back as errno values, with EIO when a failing call left errno
 * at zero.
 */
#include "platform/system_files.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velbrook::platform {

namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
// Binary mode keeps the C runtime from translating line endings, so the bytes read are the file's
// own.
int open_descriptor(const std::filesystem::path& path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
int status_of(int fd, FileStatus& status) { return _fstat64(fd, &status); }
bool is_folder(const FileStatus& status) { return (status.st_mode & _S_IFMT) == _S_IFDIR; }
bool is_regular(const FileStatus& status) { return (status.st_mode & _S_IFMT) == _S_IFREG; }
// Caps each call at 2^30 bytes because _read and _write take an unsigned count; the callers loop
// until they have read or written the rest.
long long read_some(int fd, char* into, std::size_t count) {
  return _read(fd, into, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
}
void close_descriptor(int fd) { _close(fd); }
int sync_descriptor(int fd) { return _commit(fd); }
// Exclusive creation fails when the path already exists, so an existing file is never overwritten
// or later removed.
int create_descriptor(const std::filesystem::path& path) {
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long long write_some(int fd, const char* from, std::size_t count) {
  return _write(fd, from, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
}
int close_checked(int fd) { return _close(fd); }
void remove_file(const std::filesystem::path& path) { _wunlink(path.c_str()); }
#else
using FileStatus = struct stat;
// O_NONBLOCK keeps the open of a FIFO from waiting for a writer, O_NOCTTY keeps a terminal device
// from becoming the controlling terminal, and O_CLOEXEC keeps the descriptor out of programs
// started later.
int open_descriptor(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}
int status_of(int fd, FileStatus& status) { return ::fstat(fd, &status); }
bool is_folder(const FileStatus& status) { return S_ISDIR(status.st_mode); }
bool is_regular(const FileStatus& status) { return S_ISREG(status.st_mode); }
long long read_some(int fd, char* into, std::size_t count) { return ::read(fd, into, count); }
void close_descriptor(int fd) { ::close(fd); }
int sync_descriptor(int fd) { return ::fsync(fd); }
int create_descriptor(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}
long long write_some(int fd, const char* from, std::size_t count) { return ::write(fd, from, count); }
int close_checked(int fd) { return ::close(fd); }
void remove_file(const std::filesystem::path& path) { ::unlink(path.c_str()); }
#endif

// Closes the descriptor on every return path of read_regular_file; a negative value from a failed
// open is never closed, and since it cannot be copied, each descriptor is closed once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close_descriptor(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

BoundedRead refused(ReadRefusal why, int error_number = 0) { return BoundedRead{{}, why, error_number}; }

// Smallest first buffer when no head is judged, so a file that reports size 0, such as a system
// pseudo-file, starts with 64 KiB instead of one byte.
constexpr std::size_t kFirstBuffer = 64 * 1024;

}  // namespace

BoundedRead read_regular_file(const std::filesystem::path& path, std::uint64_t limit, std::size_t head_size,
                              const HeadCheck& head_check) {
  // errno is cleared so that a failure which sets no errno is reported as EIO rather than as an
  // older value.
  errno = 0;
  const Descriptor file(open_descriptor(path));
  if (file.get() < 0) return refused(ReadRefusal::System, errno ? errno : EIO);
  FileStatus status{};
  if (status_of(file.get(), status) != 0) return refused(ReadRefusal::System, errno ? errno : EIO);
  // Checked before is_regular, so a folder is reported as System rather than as NotRegular.
  if (is_folder(status)) return refused(ReadRefusal::System, EISDIR);
  if (!is_regular(status)) return refused(ReadRefusal::NotRegular);
  // A negative size is refused too; the reported size only sizes the buffer, while the read below
  // enforces the limit itself.
  if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > limit) return refused(ReadRefusal::TooLarge);

  // Room for the whole file and one byte more, which shows a file that grew;
  // files that report no size (the system's own) grow the buffer as they go.
  // A head to judge is read on its own first, so a refused file costs no more.
  const std::uint64_t most = limit + 1;
  // Example: with limit 100 and size 10, most is 101 and whole is min(101, max(11, 65536)) = 101,
  // so one buffer holds the file plus the extra byte; with limit 10 MiB and size 0, whole is 65536
  // and the loop doubles from there.
  const std::uint64_t whole =
      std::min<std::uint64_t>(most,
                              std::max<std::uint64_t>(static_cast<std::uint64_t>(status.st_size) + 1, kFirstBuffer));
  // A check with head_size 0 still judges at least one byte; head 0 means no check is run.
  const std::size_t head = head_check ? std::max<std::size_t>(head_size, 1) : 0;
  std::string bytes(head ? std::min<std::size_t>(head, static_cast<std::size_t>(most)) : std::size_t(whole), '\0');
  std::size_t used = 0;
  bool head_judged = head == 0;
  while (true) {
    if (used == bytes.size()) {
      // A full buffer of limit + 1 bytes ends the loop, and that extra byte makes the TooLarge
      // check below fire.
      if (bytes.size() >= most) break;
      // Once the head is judged, the buffer jumps straight to whole; before that, or past whole,
      // it doubles. Example: head 16, limit 1000, size 500 reads 16 bytes and then grows to 1001.
      const std::uint64_t next = head_judged && bytes.size() < whole ? whole : std::uint64_t(bytes.size()) * 2;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(most, next)));
    }
    const long long n = read_some(file.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return refused(ReadRefusal::System, errno ? errno : EIO);
    }
    used += static_cast<std::size_t>(n);
    const bool at_end = n == 0;
    // The head is judged once, when the first buffer fills or the file ends, so a file shorter
    // than the head is judged on the bytes it has.
    if (!head_judged && (used >= bytes.size() || at_end)) {
      if (!head_check(std::string_view(bytes.data(), used))) return refused(ReadRefusal::Content);
      head_judged = true;
    }
    if (at_end) break;
  }
  // Catches a file that grew past its reported size after the fstat.
  if (used > limit) return refused(ReadRefusal::TooLarge);
  bytes.resize(used);
  return BoundedRead{std::move(bytes)};
}

// Syncs first, then takes fstat on the same descriptor, so the size checked is what the system
// holds after the flush. Example: expected 10 while the file holds 0 bytes gives EIO.
int sync_written_file(int descriptor, std::uint64_t expected_size) {
  errno = 0;
  // An EINVAL from the sync falls through to the size check instead of failing the call.
  if (sync_descriptor(descriptor) != 0 && errno != EINVAL) return errno ? errno : EIO;
  FileStatus status{};
  if (status_of(descriptor, status) != 0) return errno ? errno : EIO;
  if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) != expected_size) return EIO;
  return 0;
}

int write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  errno = 0;
  const int fd = create_descriptor(path);
  if (fd < 0) return errno ? errno : EIO;
  int error_number = 0;
  for (std::size_t done = 0; done < bytes.size() && error_number == 0;) {
    const long long n = write_some(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves no bytes is reported as ENOSPC, so the loop cannot spin without progress.
    if (n <= 0)
      error_number = n < 0 && errno ? errno : ENOSPC;
    else
      done += static_cast<std::size_t>(n);
  }
  // The sync and size check run only once every byte went out; the first error is the one kept.
  if (error_number == 0) error_number = sync_written_file(fd, bytes.size());
  // A failing close counts only when nothing failed before it.
  if (close_checked(fd) != 0 && error_number == 0) error_number = errno ? errno : EIO;
  // Any failure removes the file this call created, so no partial file is left behind.
  if (error_number != 0) remove_file(path);
  return error_number;
}

// On Windows this clears the handle's inherit flag; on POSIX it adds FD_CLOEXEC to the
// descriptor's existing flags and keeps the others.
void keep_from_child_processes(std::uintptr_t native_socket) {
#ifdef _WIN32
  SetHandleInformation(reinterpret_cast<HANDLE>(native_socket), HANDLE_FLAG_INHERIT, 0);
#else
  const int fd = static_cast<int>(native_socket);
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
#endif
}

}  // namespace velbrook::platform
