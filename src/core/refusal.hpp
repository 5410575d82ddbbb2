#pragma once
// The refusals that a page tells apart. A refusal crosses the bridge as
// {code, message}: the page decides by the code; the message is for the log
// and the user. Only the cases a page acts on have a code of their own.
#include <array>
#include <cstddef>
#include <string_view>

namespace velbrook {

enum class Refusal : std::size_t {
  Failed,         // any refusal that no page tells apart
  WindowGone,     // the chat window closed, or its handle now names another program's window
  NotChatWindow,  // no window in front, or one that is not a chat window the host recognises
  NoAnswer,       // an HTTP transfer got no answer at all: the request may or may not have arrived
  DiskFull,       // a file write found no room: the disk, or the user's share of it, is full
  NotTaken,       // the chat window did not take the pasted content in time: no Return was pressed
};

// The code of each Refusal on the bridge, in its order. The build writes
// them beside the command table, and the pages' list is checked against it.
inline constexpr std::array<std::string_view, 6> kRefusalCodes{"failed",    "window_gone", "not_chat_window",
                                                               "no_answer", "disk_full",   "not_taken"};
static_assert(kRefusalCodes.size() == static_cast<std::size_t>(Refusal::NotTaken) + 1,
              "one code for each Refusal: a new one needs its code here and the last one named in this check");

constexpr std::string_view refusal_code(Refusal refusal) { return kRefusalCodes[static_cast<std::size_t>(refusal)]; }

}  // namespace velbrook
