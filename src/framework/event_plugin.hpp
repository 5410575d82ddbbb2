#pragma once
// Events between pages and host: listen, unlisten, emit, emit_to.
// Host events go to every window's bridge; each page keeps its own listeners.
#include "framework/plugin.hpp"

#include <atomic>

namespace velbrook::framework {

class EventPlugin : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  PermissionSets permissions() const override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  std::atomic<long long> next_listener_{1};
};

}  // namespace velbrook::framework
