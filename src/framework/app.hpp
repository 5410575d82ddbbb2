#pragma once
// The application handle: windows, events, the runtime, the HTTP client, the
// plug-in registry and shared state. Usable from any thread.
//
// Which thread does what:
// - The main thread runs the Qt event loop and owns every window, web view,
//   the tray icon and the clipboard; windows, clipboard and platform calls
//   run there (or on a thread the platform keeps for itself, as the global
//   hotkeys do). Other threads hand them over with post_to_main and
//   run_on_main.
// - The runtime's small pool of workers runs the commands that wait; a
//   pause is a timer, never a sleep, except the short blocking pauses inside
//   one key sequence.
// - Network I/O runs on the HTTP client's one thread: the pages' requests,
//   the updater's downloads and GIF downloads alike.
// - The sign-in server keeps a thread and a one-thread runtime of its own.
// - After the event loop, shut_down() ends them in reverse: the shutdown
//   steps (the sign-in server), the plug-ins, the HTTP client, the runtime;
//   only then are the Qt objects they post to destroyed.
//
// Every way out is quit(): the tray, a second start's hand-over, the
// updater, the pages' process service, SIGTERM/SIGINT/SIGHUP and the last
// window closing. It runs the quit steps once, destroys the windows and
// thereby their pages, and ends the event loop; the builder then destroys
// the web profile and the application, which is when the web engine writes
// local storage and IndexedDB to disk.
#include "framework/asio_prelude.hpp"
#include "framework/context.hpp"
#include "framework/plugin.hpp"
#include "framework/quit_watchdog.hpp"
#include "framework/net/http_client.hpp"
#include "core/result.hpp"
#include "framework/runtime.hpp"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace velbrook::framework {

class WebWindow;

enum class WindowEventKind { CloseRequested, Destroyed, Moved, Resized, Focused, Unfocused };

struct WindowEvent {
  WindowEventKind kind;
};

using WindowEventHandler = std::function<void(WebWindow&, const WindowEvent&)>;
using CommandHandler = std::function<bool(App&, Invocation&)>;  // false: name not known

class App {
 public:
  App(AppContext context, PluginRegistry& plugins);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppContext& context() const { return context_; }
  PluginRegistry& plugins() { return plugins_; }
  Runtime& runtime() { return *runtime_; }
  http::HttpClient& http() { return *http_; }

  // --- windows (event-loop thread only) ---
  WebWindow* window(const std::string& label) const;
  std::vector<WebWindow*> windows() const;
  // Refuses a label that a window still holds (one that is closing included):
  // build the new one after the old one is destroyed. Refuses every window
  // once a quit is under way.
  Result<WebWindow*> create_window(const WindowConfig& config);
  // Called for every window right after it is created (the window-state service restores here).
  void on_window_created(std::function<void(WebWindow&)> listener);
  void set_window_event_handler(WindowEventHandler handler) { window_event_handler_ = std::move(handler); }
  void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }

  // --- threads ---
  static bool on_main_thread();
  void post_to_main(std::function<void()> task) const;
  // Runs `task` on the main thread and waits for it. Never call it from a
  // task that the main thread itself waits for.
  template <class F>
  auto run_on_main(F&& task) -> decltype(task()) {
    using R = decltype(task());
    if (on_main_thread()) return task();
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    post_to_main([promise, task = std::forward<F>(task)]() mutable {
      if constexpr (std::is_void_v<R>) {
        task();
        promise->set_value();
      } else {
        promise->set_value(task());
      }
    });
    return future.get();
  }
  // --- events (any thread) ---
  // The payload reaches the pages with its keys in insertion order.
  void emit(const std::string& event, const nlohmann::ordered_json& payload);  // every window
  void emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload);
  // Host-side listeners of page and host events (event-loop thread).
  void listen(const std::string& event, std::function<void(const nlohmann::ordered_json&)> listener);

  // --- shared state, one value per type ---
  // Returns false and keeps the existing value when a value of T is managed already.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(state_mutex_);
    return state_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    auto it = state_.find(std::type_index(typeid(T)));
    return it == state_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  // --- requests from pages (event-loop thread) ---
  void handle(Invocation invocation);

  // A step of the orderly shutdown (main thread); the steps run in reverse
  // order of registration, before the plug-ins stop.
  void on_shutdown(std::function<void()> step) { shutdown_steps_.push_back(std::move(step)); }
  // After the event loop has ended, on the main thread: runs the shutdown
  // steps, stops the plug-ins, the HTTP client and the runtime, answering
  // the workers' main-thread calls until they are done. Tasks posted to the
  // main thread from then on are dropped.
  void shut_down();

  // Starts the plug-ins in registration order; a plug-in that quits (a
  // second start handing over) ends the start there.
  void start_plugins();

  // The one way out, from any thread. On the main thread: runs the quit
  // steps, destroys every window, and ends the event loop with `code` once
  // the last one is gone (at once when there is none). A quit while one is
  // under way is dropped: the first code stands and the steps ran once.
  void quit(int code);
  bool quitting() const { return quitting_; }
  int exit_code() const { return exit_code_; }
  // A step of every quit (main thread), in registration order, before the
  // windows are destroyed: what must be saved while they still exist.
  void on_quit(std::function<void()> step) { quit_steps_.push_back(std::move(step)); }
  // Work a quit lets finish first (main thread): `pending` names what is
  // still under way, nothing when all is done. The quit waits with the event
  // loop running, so the pages can still complete it (a token refresh whose
  // answer is on its way), each piece up to kQuitWorkWait, the whole of the
  // quit's bound, from when it was first seen; what is pending then is logged
  // and left undone. The bound of a
  // quit that waits for work counts from the end of the wait.
  static constexpr std::chrono::milliseconds kQuitWorkWait{2000};
  void hold_quit_while(std::function<std::vector<std::string>()> pending) { quit_holds_.push_back(std::move(pending)); }
  // From then on a quit that has not ended the process within `bound` ends
  // it anyway, with its exit code, and logs it; after a wait for work
  // (hold_quit_while) the bound counts from the wait's end.
  void bound_quit(std::chrono::milliseconds bound) { quit_bound_ = bound; }
  // The orderly way has ended: the bound no longer applies.
  void quit_finished() { watchdog_.disarm(); }
  // Destroys the windows that are still open (after the event loop).
  void destroy_windows();

  // Framework internals.
  void window_event(WebWindow& window, const WindowEvent& event);
  void window_destroyed(const std::string& label, WebWindow* window);

 private:
  void end_event_loop();
  bool work_still_pending();
  void deliver_event(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload);

  AppContext context_;
  PluginRegistry& plugins_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<http::HttpClient> http_;
  std::vector<std::function<void()>> shutdown_steps_;
  std::vector<std::function<void()>> quit_steps_;
  std::vector<std::function<std::vector<std::string>()>> quit_holds_;
  // When the quit stops waiting for the work above; unset until it waits.
  std::optional<std::chrono::steady_clock::time_point> work_wait_start_;
  // When this quit first saw each piece of work it waits for.
  std::map<std::string, std::chrono::steady_clock::time_point> work_seen_;
  bool work_wait_over_ = false;
  std::size_t started_plugins_ = 0;
  bool quitting_ = false;  // main thread
  int exit_code_ = 0;
  std::optional<std::chrono::milliseconds> quit_bound_;
  QuitWatchdog watchdog_;
  // Made on the main thread, so it lives there: the target of posted tasks.
  std::unique_ptr<QObject> main_object_;
  std::atomic<bool> event_loop_alive_{true};
  std::map<std::string, QPointer<WebWindow>> windows_;
  std::vector<std::function<void(WebWindow&)>> window_created_;
  std::multimap<std::string, std::function<void(const nlohmann::ordered_json&)>> listeners_;
  WindowEventHandler window_event_handler_;
  CommandHandler command_handler_;
  mutable std::mutex state_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace velbrook::framework
