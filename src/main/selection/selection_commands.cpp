#include "main/selection/selection_commands.hpp"

#include "main/delivery/async_lock.hpp"
#include "main/selection/hook_script.hpp"
#include "main/selection/selection_windows.hpp"
#include "main/selection/window_steps.hpp"

#include "framework/web_window.hpp"

namespace velbrook::host {

namespace {

using namespace std::chrono_literals;

// How long a command waits for an old window's destruction and for a new page's load.
constexpr auto kDestructionBound = 3000ms;
constexpr auto kPageLoadBound = 10000ms;

const WindowStepTexts kToolbarTexts = {
    "Failed to create toolbar window: ",       "Failed to set toolbar window shadow: ",
    "Failed to set toolbar window position: ", "Failed to show toolbar window: ",
    "Failed to send data to toolbar window: ",
};
const WindowStepTexts kTranslationTexts = {
    "Failed to create translation window: ",       "Failed to set translation window shadow: ",
    "Failed to set translation window position: ", "Failed to show translation window: ",
    "Failed to send data to translation window: ",
};

// One call of each command at a time, granted in call order (the commands
// are dispatched in call order): a second toolbar call replaces the first
// one's toolbar once it stands, and a second translation call finds the
// first one's window and reuses it.
AsyncLock& toolbar_lock() {
  static AsyncLock lock;
  return lock;
}
AsyncLock& translation_lock() {
  static AsyncLock lock;
  return lock;
}

// Arguments are named before they are awaited on (see window_steps.cpp).
asio::awaitable<CommandResult> create_toolbar_window(framework::App& app, const CommandArgs& args) {
  const ScreenPoint point{args.int32("x"), args.int32("y")};
  std::string script = toolbar_data_script(args.string("text"), point.x, point.y);
  framework::WindowConfig config = toolbar_window_config();
  auto guard = co_await toolbar_lock().acquire();

  Result<void> gone = co_await close_and_wait_for_destruction(app, kToolbarLabel, kDestructionBound);
  if (!gone) co_return fail(kToolbarTexts.build + gone.error());
  auto window = co_await build_and_show(app, std::move(config), point, kToolbarTexts);
  if (!window) co_return fail(window.error());
  Result<void> sent = co_await eval_when_loaded(app, window.value(), std::move(script), kPageLoadBound);
  if (!sent) co_return fail(kToolbarTexts.send + sent.error());
  co_return nlohmann::json(kToolbarLabel);
}

asio::awaitable<CommandResult> create_translation_window(framework::App& app, const CommandArgs& args) {
  const ScreenPoint point{args.int32("x"), args.int32("y")};
  const std::string& text = args.string("text");
  const std::string& mode = args.string("mode");
  std::string title = translation_window_title(mode);
  auto guard = co_await translation_lock().acquire();

  // An open window keeps its place and size and only takes the new title and data.
  QPointer<framework::WebWindow> open = co_await bring_forward(app, kTranslationLabel, std::move(title));
  if (open) {
    std::string script = translation_data_script(text, mode, HookTiming::Now);
    Result<void> sent = co_await eval_when_loaded(app, open, std::move(script), kPageLoadBound);
    if (!sent) co_return fail(kTranslationTexts.send + sent.error());
    co_return nlohmann::json(kTranslationLabel);
  }

  // A window that is closing still holds the label until it is destroyed.
  Result<void> gone = co_await close_and_wait_for_destruction(app, kTranslationLabel, kDestructionBound);
  if (!gone) co_return fail(kTranslationTexts.build + gone.error());
  framework::WindowConfig config = translation_window_config(mode);
  auto window = co_await build_and_show(app, std::move(config), point, kTranslationTexts);
  if (!window) co_return fail(window.error());
  std::string script = translation_data_script(text, mode, HookTiming::After100ms);
  Result<void> sent = co_await eval_when_loaded(app, window.value(), std::move(script), kPageLoadBound);
  if (!sent) co_return fail(kTranslationTexts.send + sent.error());
  co_return nlohmann::json(kTranslationLabel);
}

}  // namespace

void add_selection_commands(CommandTable& table) {
  table.add({.name = "create_toolbar_window",
             .args = {{"app_handle", ArgType::AppHandle},
                      {"x", ArgType::Int32},
                      {"y", ArgType::Int32},
                      {"text", ArgType::String}},
             .body = AsyncCommand(create_toolbar_window),
             .in_call_order = true});
  table.add({.name = "create_translation_window",
             .args = {{"app_handle", ArgType::AppHandle},
                      {"x", ArgType::Int32},
                      {"y", ArgType::Int32},
                      {"text", ArgType::String},
                      {"mode", ArgType::String}},
             .body = AsyncCommand(create_translation_window),
             .in_call_order = true});
}

}  // namespace velbrook::host
