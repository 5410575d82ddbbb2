#include "framework/quit_signals.hpp"

#include "framework/app.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace velbrook::framework {

namespace {

// [0] is read by the event loop, [1] written by the handler. Both stay open
// for the life of the process, so a late signal never writes to a closed
// or reused descriptor.
int quit_pipe[2] = {-1, -1};

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void on_signal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  // A full pipe drops the byte: a quit is pending already.
  [[maybe_unused]] const ssize_t written = ::write(quit_pipe[1], &byte, 1);
  errno = saved;
}

const char* signal_name(int number) {
  switch (number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace

void QuitSignals::install() {
  if (quit_pipe[0] >= 0) return;
  if (::pipe2(quit_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    spdlog::warn("quit: cannot make the signal pipe: {}; signals end the program without saving", std::strerror(errno));
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
}

void QuitSignals::listen(App& app) {
  if (quit_pipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(quit_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&app] {
    unsigned char numbers[16];
    const ssize_t n = ::read(quit_pipe[0], numbers, sizeof numbers);
    for (ssize_t i = 0; i < n; ++i) spdlog::info("quit: {} received", signal_name(numbers[i]));
    if (n > 0) app.quit(0);
  });
}

}  // namespace velbrook::framework
