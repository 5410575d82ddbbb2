#pragma once
// The autostart service "autostart": is_enabled, enable, disable. Enabled
// means the program's autostart entry exists; it starts the running
// executable with the extra arguments given at registration.
#include "framework/plugin.hpp"

#include <string>
#include <vector>

namespace velbrook::framework {

class AutostartPlugin : public Plugin {
 public:
  explicit AutostartPlugin(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
  std::string_view name() const override { return "autostart"; }
  PermissionSets permissions() const override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace velbrook::framework
