#pragma once
// The last step of every delivery: bring the chat window to the front and
// press Ctrl+V (and Return, to send). Blocking: the short pauses hold the
// calling worker thread.
#include "core/result.hpp"
#include "platform/platform.hpp"

#include <chrono>
#include <cstdint>
#include <functional>

namespace velbrook::host {

// Blocks the calling thread for the given time.
using BlockingPause = std::function<void(std::chrono::milliseconds)>;

// Focus, Ctrl+V, 100 ms, Return.
Result<void> paste_and_send(platform::Platform& platform, std::uint64_t hwnd, const BlockingPause& pause);
// Focus and Ctrl+V.
Result<void> paste_into_window(platform::Platform& platform, std::uint64_t hwnd, const BlockingPause& pause);

// The debug form of a key error: its kind, then its message in double quotes
// within parentheses.
std::string describe(const platform::KeyError& error);

}  // namespace velbrook::host
