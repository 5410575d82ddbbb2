/*
 * Registers the four window-recognition commands and implements them on the shared platform window
 * system. The listing and front-window commands run as tasks, read the browser flag once per call
 * and turn each WindowInfo into JSON. The front-window command also records the found window's
 * identity, so later deliveries can check it. The rectangle and foreground queries run directly on
 * the event-loop thread.
 */
#include "main/recognition/recognition_commands.hpp"

#include "main/host_state.hpp"
#include "main/recognition/remembered_windows.hpp"
#include "main/recognition/browser_attach_settings.hpp"
#include "main/recognition/window_recognition.hpp"

namespace velbrook::host {

namespace {

asio::awaitable<CommandResult> get_social_apps(framework::App& app, const CommandArgs&) {
  // Read once, so the whole listing uses one setting even if the flag changes meanwhile.
  const bool browsers = include_browsers(app);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const WindowInfo& info : list_candidate_windows(host_platform(app).windows(), browsers))
    list.push_back(to_json(info));
  co_return list;
}

asio::awaitable<CommandResult> get_active_im_window(framework::App& app, const CommandArgs&) {
  auto found = find_active_im_window(host_platform(app).windows(), include_browsers(app));
  // A refusal such as Refusal::NotChatWindow is passed on unchanged, and nothing is remembered.
  if (!found) co_return found.failure();
  // Recorded before the answer goes back, so the handle the pages receive already has an identity
  // for KnownWindows::check to compare against.
  remember_window(app, found.value().hwnd);
  co_return to_json(found.value());
}

// The docking loop's two queries: one short platform call each, answered on
// the event-loop thread.
CommandResult get_window_rect(framework::App& app, const CommandArgs& args) {
  auto rect = window_rect(host_platform(app).windows(), args.handle("hwnd"));
  if (!rect) return fail(rect.error());
  return to_json(rect.value());
}

CommandResult is_window_active_command(framework::App& app, const CommandArgs& args) {
  // Answers a bare JSON boolean; with no foreground window, only a handle of 0 answers true.
  return nlohmann::ordered_json(is_window_active(host_platform(app).windows(), args.handle("hwnd")));
}

}  // namespace

void add_recognition_commands(CommandTable& table) {
  table.add({"get_social_apps", {{"app_handle", ArgType::AppHandle}}, AsyncCommand(get_social_apps)});
  // The attachment loop asks it every few seconds; "not a chat window" is its everyday answer.
  table.add({.name = "get_active_im_window",
             .args = {{"app_handle", ArgType::AppHandle}},
             .body = AsyncCommand(get_active_im_window),
             .polled = true});
  table.add({"get_window_rect", {{"hwnd", ArgType::Handle}}, MainThreadCommand(get_window_rect)});
  table.add({"is_window_active", {{"hwnd", ArgType::Handle}}, MainThreadCommand(is_window_active_command)});
}

}  // namespace velbrook::host
