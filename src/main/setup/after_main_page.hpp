#pragma once
// Start-up work that the main page's first screen does not need waits for
// the page: the web engine asks the host's main thread for the page's HTML
// and scripts, and host work queued there before them holds them back.
#include "framework/web_window.hpp"

#include <functional>

namespace velbrook::host {

// Runs `step` once on the event-loop thread, in a task of its own, after the
// first load of `window`'s page has finished (its load event, or a failed
// load), or after a few seconds if that has not come by then.
void after_first_page_load(framework::WebWindow& window, std::function<void()> step);

}  // namespace velbrook::host
