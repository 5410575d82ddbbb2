#pragma once
// The portable delivery code on the fake platform: pauses and printed lines
// go into the fake's log beside the platform calls, so one list shows the
// whole sequence. Pauses take no time.
#include "delivery/delivery.hpp"
#include "delivery/clipboard_writers.hpp"
#include "platform/fake/fake_platform.hpp"

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace velbrook::test {

struct FakeDeliveryEnv {
  platform::fake::FakePlatform platform;
  host::AsyncLock lock;
  host::UnfetchedPastes unfetched{[this](const std::string& line) { platform.note("log " + line); }};
  host::KnownWindows known;
  host::DeliveryEnv env{
      platform,
      [this](std::chrono::milliseconds d) { platform.note("block " + std::to_string(d.count())); },
      [this](std::chrono::milliseconds d) -> asio::awaitable<void> {
        platform.note("wait " + std::to_string(d.count()));
        co_return;
      },
      [this](const std::string& line) { platform.note("print " + line); },
      lock,
      unfetched,
      known,
      true,  // the debug switch: the lines below show what was delivered
  };
};

// Runs one task to its end on a fresh single-threaded runtime.
template <class T>
T run_task(asio::awaitable<T> task) {
  asio::io_context io;
  auto result = asio::co_spawn(io, std::move(task), asio::use_future);
  io.run();
  return result.get();
}

// The log lines of one successful key operation on `hwnd` whose window is
// in front at once and fetches the paste.
inline std::vector<std::string> paste_lines(std::uint64_t hwnd, bool send) {
  const std::string h = std::to_string(hwnd);
  std::vector<std::string> lines = {
      "front " + h,        "block 50",    "focus wait " + h + " 500 held", "release modifiers",
      "key Control press", "key V click", "key Control release",           "fetch wait 1000 answered"};
  if (send) lines.insert(lines.end(), {"block 100", "key Return click"});
  return lines;
}

inline std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace velbrook::test
