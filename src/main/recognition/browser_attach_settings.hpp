#pragma once
// The host's one shared setting: whether web browsers count as chat windows.
#include "framework/app.hpp"

#include <mutex>

namespace velbrook::host {

struct BrowserAttachSettings {
  std::mutex lock;
  bool include_browsers = false;
};

// The shared flag; false while no BrowserAttachSettings is registered.
inline bool include_browsers(framework::App& app) {
  auto settings = app.state<BrowserAttachSettings>();
  if (!settings) return false;
  std::lock_guard lock(settings->lock);
  return settings->include_browsers;
}

}  // namespace velbrook::host
