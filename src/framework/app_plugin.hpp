#pragma once
// The application service "app": the product's name, version and identifier
// from the built-in configuration.
#include "framework/plugin.hpp"

namespace velbrook::framework {

class AppPlugin : public Plugin {
 public:
  std::string_view name() const override { return "app"; }
  PermissionSets permissions() const override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;
};

}  // namespace velbrook::framework
