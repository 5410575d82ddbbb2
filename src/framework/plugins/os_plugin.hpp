#pragma once
// The operating-system information service "os": arch, exe_extension,
// family, locale, os_type, platform, version.
#include "framework/plugin.hpp"

namespace velbrook::framework {

class OsPlugin : public Plugin {
 public:
  std::string_view name() const override { return "os"; }
  PermissionSets permissions() const override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;
};

}  // namespace velbrook::framework
