#pragma once
// The process service "process": exit (with a code) and restart. The
// capability grants the pages neither, so both are refused before they
// reach this service; they are here for host code and a future capability.
// A restart ends the event loop and starts the executable again once every
// service has stopped, so the new instance does not meet the old one.
#include "framework/plugin.hpp"

#include <atomic>

namespace velbrook::framework {

class ProcessPlugin : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  PermissionSets permissions() const override;
  void stop(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  std::atomic<bool> restart_requested_{false};
};

}  // namespace velbrook::framework
