#pragma once
// The clipboard-manager service "clipboard-manager": read and write plain
// text. The capability's default set grants the pages none of its
// operations; the pages write the clipboard through the host's own commands.
#include "framework/plugin.hpp"

namespace velbrook::framework {

class ClipboardManagerPlugin : public Plugin {
 public:
  std::string_view name() const override { return "clipboard-manager"; }
  PermissionSets permissions() const override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;
};

}  // namespace velbrook::framework
