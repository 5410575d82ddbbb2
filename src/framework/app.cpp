#include "framework/app.hpp"

#include "framework/bridge.hpp"
#include "framework/display_gone.hpp"
#include "framework/web_window.hpp"
#include "platform/folders.hpp"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace velbrook::framework {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {
// How long running tasks get to finish after the event loop has ended; a
// quit is bounded as a whole, so this stays well inside that bound.
constexpr std::chrono::milliseconds kShutdownGrace{1000};

// The display's state (display_gone.hpp).
std::function<bool()> display_probe;
bool display_lost = false;

// How often a quit looks again whether the dialogs it closed have gone and
// the work it waits for has finished.
constexpr std::chrono::milliseconds kQuitPoll{10};
// The quit that waits for them, and its code (main thread).
App* waiting_quit = nullptr;
int waiting_code = 0;

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : "; ") + name;
  return out;
}

// Closes the dialogs that are open, the innermost modal one first, and says
// whether the quit has to wait: a dialog is still up, or the event loop of
// one (a file dialog's "replace?" box runs its own) has yet to return. A
// window destroyed while such a loop runs frees the dialog under it.
bool dialogs_still_open() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  bool open = false;
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    open = true;
  } else {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      dialog->reject();
      open = true;
    }
  }
  // The main loop is level 1; before it runs (a quit during start-up) 0.
  return open || QThread::currentThread()->loopLevel() > 1;
}

// With the display gone the quit can neither wait for a dialog's own event
// loop to return nor ever return to it. Each dialog is closed and taken off
// its window, so that destroying the window frees no dialog, nor the box
// that a dialog's loop keeps on its stack (a file dialog's "replace?").
void let_go_of_dialogs() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (!dialog) continue;
    if (dialog->isVisible()) dialog->reject();
    if (dialog->parentWidget()) dialog->setParent(nullptr, dialog->windowFlags());
  }
}
}  // namespace

void set_display_probe(std::function<bool()> broken) { display_probe = std::move(broken); }
void display_has_gone() { display_lost = true; }
bool display_gone() { return display_lost || (display_probe && display_probe()); }

App::App(AppContext context, PluginRegistry& plugins)
    : context_(std::move(context)),
      plugins_(plugins),
      runtime_(std::make_unique<Runtime>()),
      http_(std::make_unique<http::HttpClient>()),
      main_object_(std::make_unique<QObject>()) {}

App::~App() {
  if (waiting_quit == this) waiting_quit = nullptr;
  http_->shutdown();
  runtime_->stop();
}

void App::start_plugins() {
  for (const auto& plugin : plugins_.all()) {
    plugin->start(*this);
    ++started_plugins_;
    if (quitting_) return;
  }
}

void App::shut_down() {
  for (auto step = shutdown_steps_.rbegin(); step != shutdown_steps_.rend(); ++step) (*step)();
  for (std::size_t i = 0; i < started_plugins_; ++i) plugins_.all()[i]->stop(*this);
  // Every transfer still running ends with an error that its task hears.
  http_->shutdown();
  // Tasks get a moment to finish; their main-thread calls are answered here.
  runtime_->shut_down(kShutdownGrace, [] {
    if (display_gone())
      QCoreApplication::sendPostedEvents();
    else
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(5);
  });
  event_loop_alive_ = false;
}

bool App::on_main_thread() {
  auto* core = QCoreApplication::instance();
  return core && QThread::currentThread() == core->thread();
}

void App::post_to_main(std::function<void()> task) const {
  if (!event_loop_alive_) return;
  QMetaObject::invokeMethod(main_object_.get(), std::move(task), Qt::QueuedConnection);
}

WebWindow* App::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.data();
}

std::vector<WebWindow*> App::windows() const {
  std::vector<WebWindow*> out;
  for (const auto& [label, w] : windows_)
    if (w) out.push_back(w.data());
  return out;
}

void App::on_window_created(std::function<void(WebWindow&)> listener) {
  window_created_.push_back(std::move(listener));
}

Result<WebWindow*> App::create_window(const WindowConfig& config) {
  if (quitting_) return fail("the program is quitting");
  if (window(config.label)) return fail("a window labelled \"" + config.label + "\" already exists");
  const auto folder = platform::web_storage_dir(context_.identifier);
  const std::string storage = folder ? folder->string() : std::string();
  auto* window = new WebWindow(*this, config, shared_web_profile(storage));
  windows_[config.label] = window;
  window->load_page(config.url);
  for (const auto& listener : window_created_) listener(*window);
  if (config.visible) {
    window->show();
    if (config.focus) {
      window->raise();
      window->activateWindow();
    }
  }
  return window;
}

void App::window_event(WebWindow& window, const WindowEvent& event) {
  if (window_event_handler_) window_event_handler_(window, event);
}

void App::window_destroyed(const std::string& label, WebWindow* window) {
  auto it = windows_.find(label);
  if (it != windows_.end() && (it->second.isNull() || it->second.data() == window)) windows_.erase(it);
  // The last window destroyed ends the event loop: the quit under way, or
  // one of its own.
  for (const auto& [l, w] : windows_)
    if (!w.isNull()) return;
  if (quitting_)
    end_event_loop();
  else
    quit(0);
}

void App::quit(int code) {
  if (!on_main_thread()) {
    post_to_main([this, code] { quit(code); });
    return;
  }
  // A quit that waits goes on without waiting once the display has gone.
  const bool resumed = waiting_quit == this && display_lost;
  if (quitting_ || (waiting_quit == this && !resumed)) {
    spdlog::info("quit: already under way");
    return;
  }
  if (waiting_quit == this) {
    waiting_quit = nullptr;
    code = waiting_code;
  }
  // The bound counts from the first request, whatever it waits for; a wait
  // for the pages' work moves it past that wait (work_still_pending).
  if (quit_bound_) watchdog_.arm(*quit_bound_, code);
  // Both are looked at each time: the dialogs close while the work goes on.
  const bool dialogs_open = !display_lost && dialogs_still_open();
  const bool work_pending = !display_lost && work_still_pending();
  if (dialogs_open || work_pending) {
    waiting_quit = this;
    waiting_code = code;
    QTimer::singleShot(kQuitPoll, main_object_.get(), [this] {
      if (waiting_quit != this) return;
      waiting_quit = nullptr;
      quit(waiting_code);
    });
    return;
  }
  quitting_ = true;
  exit_code_ = code;
  // After a wait for the pages' work the teardown, which writes the pages'
  // storage, gets the whole bound of its own.
  if (work_wait_start_ && quit_bound_) watchdog_.restart(*quit_bound_);
  if (display_lost) let_go_of_dialogs();
  for (const auto& step : quit_steps_) step();
  const auto open = windows();
  if (open.empty()) {
    end_event_loop();
    return;
  }
  // The last one's destruction ends the event loop (window_destroyed).
  for (WebWindow* w : open) w->release();
}

bool App::work_still_pending() {
  if (work_wait_over_) return false;
  std::vector<std::string> pending;
  for (const auto& hold : quit_holds_)
    for (auto& name : hold()) pending.push_back(std::move(name));
  const auto now = std::chrono::steady_clock::now();
  const auto waited = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - *work_wait_start_).count();
  };
  if (pending.empty()) {
    if (!work_wait_start_) return false;
    spdlog::info("quit: what it waited for finished after {} ms", waited());
    work_wait_over_ = true;
    return false;
  }
  if (!work_wait_start_) work_wait_start_ = now;
  // Each piece of work gets the whole wait from when it was first seen: the
  // credential write that follows a token refresh's answer is new work.
  std::vector<std::string> fresh;
  auto wait_end = now;
  for (const auto& name : pending) {
    auto [seen, added] = work_seen_.try_emplace(name, now);
    if (added) fresh.push_back(name);
    wait_end = std::max(wait_end, seen->second + kQuitWorkWait);
  }
  if (!fresh.empty()) {
    spdlog::info("quit: waiting up to {} ms for: {}", kQuitWorkWait.count(), joined(fresh));
    // The wait, and then a teardown within the quit's bound.
    if (quit_bound_) watchdog_.restart(std::chrono::ceil<std::chrono::milliseconds>(wait_end - now) + *quit_bound_);
  }
  if (now < wait_end) return true;
  work_wait_over_ = true;
  spdlog::warn("quit: gave up after waiting {} ms for: {}; it is left undone", waited(), joined(pending));
  return false;
}

void App::destroy_windows() {
  for (WebWindow* w : windows()) delete w;
}

// Queued, so that it also ends an event loop that has yet to start.
void App::end_event_loop() {
  QMetaObject::invokeMethod(
      main_object_.get(), [code = exit_code_] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

void App::deliver_event(const std::string& label, const std::string& event, const ordered_json& payload) {
  const QString name = QString::fromStdString(event);
  const QString text = QString::fromStdString(reply_text(payload));
  for (const auto& [l, w] : windows_) {
    if (!w || (!label.empty() && l != label)) continue;
    w->bridge().send_event(name, text);
  }
  auto range = listeners_.equal_range(event);
  for (auto it = range.first; it != range.second; ++it) it->second(payload);
}

void App::emit(const std::string& event, const ordered_json& payload) {
  if (on_main_thread())
    deliver_event({}, event, payload);
  else
    post_to_main([this, event, payload] { deliver_event({}, event, payload); });
}

void App::emit_to(const std::string& label, const std::string& event, const ordered_json& payload) {
  if (on_main_thread())
    deliver_event(label, event, payload);
  else
    post_to_main([this, label, event, payload] { deliver_event(label, event, payload); });
}

void App::listen(const std::string& event, std::function<void(const ordered_json&)> listener) {
  listeners_.emplace(event, std::move(listener));
}

void App::handle(Invocation inv) {
  static constexpr std::string_view kPluginPrefix = "plugin:";
  // Past its waits a quit lets the pages start nothing more: a request sent
  // now (a token refresh) would be answered to a page that is gone.
  if (quitting_) {
    inv.reply.error("the program is quitting");
    return;
  }
  // Commands and plug-in operations alike answer only our own pages.
  if (auto allowed = check_caller(context_.capability, inv.caller, inv.name); !allowed) {
    inv.reply.error(allowed.error());
    return;
  }
  if (inv.name.rfind(kPluginPrefix, 0) == 0) {
    if (auto allowed = check_operation(context_.capability, inv.caller, inv.name); !allowed) {
      inv.reply.error(allowed.error());
      return;
    }
    const auto bar = inv.name.find('|');
    if (bar != std::string::npos) {
      const std::string service = inv.name.substr(kPluginPrefix.size(), bar - kPluginPrefix.size());
      const std::string operation = inv.name.substr(bar + 1);
      if (Plugin* plugin = plugins_.find(service); plugin && plugin->invoke(*this, operation, inv)) return;
    }
    inv.reply.error("Command " + inv.name + " not found");
    return;
  }
  if (command_handler_ && command_handler_(*this, inv)) return;
  inv.reply.error("Command " + inv.name + " not found");
}

}  // namespace velbrook::framework
