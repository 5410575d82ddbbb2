#pragma once
// The host's one shared setting: whether web browsers count as chat windows.
#include <mutex>

namespace velbrook::host {

struct BrowserAttachSettings {
  std::mutex lock;
  bool include_browsers = false;
};

}  // namespace velbrook::host
