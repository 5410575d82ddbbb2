#pragma once
// The window requests of the selection commands, each sent to the
// event-loop thread: close and wait for the destruction, build, shadow,
// position, show, bring forward, and evaluate a script once the page has
// loaded.
#include "main/docking/docking.hpp"

#include "framework/app.hpp"
#include "core/result.hpp"

#include <QPointer>

#include <chrono>
#include <string>

namespace velbrook::framework {
class WebWindow;
}

namespace velbrook::host {

// The prefixes of one window's failure texts, each followed by the cause.
struct WindowStepTexts {
  std::string build;
  std::string shadow;
  std::string position;
  std::string show;
  std::string send;
};

// Asks the window labelled `label`, if there is one, to close and waits
// until it is destroyed and its label is free; past `bound` it fails.
asio::awaitable<Result<void>> close_and_wait_for_destruction(framework::App& app, std::string label,
                                                             std::chrono::milliseconds bound);

// Builds the window hidden, switches its shadow on, moves its top-left
// corner to `point` (physical pixels) and shows it, one request per step.
asio::awaitable<Result<QPointer<framework::WebWindow>>> build_and_show(framework::App& app,
                                                                       framework::WindowConfig config,
                                                                       ScreenPoint point, const WindowStepTexts& texts);

// The open window labelled `label` that is not closing, given `title`, shown
// and focused (failures of these three are ignored); null when there is none.
asio::awaitable<QPointer<framework::WebWindow>> bring_forward(framework::App& app, std::string label,
                                                              std::string title);

// Evaluates `script` in the window's page once the page has finished
// loading: a script evaluated before that is lost with the document it ran
// in. Fails when the window is gone or the page has not loaded within `bound`.
asio::awaitable<Result<void>> eval_when_loaded(framework::App& app, QPointer<framework::WebWindow> window,
                                               std::string script, std::chrono::milliseconds bound);

}  // namespace velbrook::host
