#pragma once
// The opener service "opener": open an address (mailto, tel, http, https) in
// the system's handler, open a path with its default program (paths matching
// the capability's open-path scope), and reveal an item in its folder (the
// freedesktop FileManager1 interface over D-Bus, else the folder is opened).
#include "framework/plugin.hpp"

namespace velbrook::framework {

class OpenerPlugin : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  PermissionSets permissions() const override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;
};

}  // namespace velbrook::framework
