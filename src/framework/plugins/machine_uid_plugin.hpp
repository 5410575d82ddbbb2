#pragma once
// The machine-id service "machine-uid": the system's machine identifier
// (/etc/machine-id, else the D-Bus machine id). The capability grants the
// pages none of its operations; host code may call machine_uid().
#include "framework/plugin.hpp"
#include "core/result.hpp"

#include <string>

namespace velbrook::framework {

Result<std::string> machine_uid();

class MachineUidPlugin : public Plugin {
 public:
  std::string_view name() const override { return "machine-uid"; }
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;
};

}  // namespace velbrook::framework
