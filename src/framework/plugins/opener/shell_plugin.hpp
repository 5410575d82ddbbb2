#pragma once
// The shell service "shell": open an address (mailto, tel, http, https) in
// the system's handler, when the plug-in setting `open` is true.
#include "framework/plugin.hpp"

namespace velbrook::framework {

class ShellPlugin : public Plugin {
 public:
  std::string_view name() const override { return "shell"; }
  PermissionSets permissions() const override;
  void start(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  bool open_enabled_ = false;
};

}  // namespace velbrook::framework
