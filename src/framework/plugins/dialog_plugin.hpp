#pragma once
// The dialog service "dialog" (Qt): message boxes (ask: yes/no, confirm:
// ok/cancel, message: ok) and file dialogs (open, save) with filters and a
// default path. Dialogs are modal to the calling page's window and never
// block the event loop; the answer arrives when the user closes the dialog.
// Every path the user picks joins the file-system scope for this run.
#include "framework/plugin.hpp"
#include "core/result.hpp"

#include <string>
#include <vector>

namespace velbrook::framework {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for every file
};

// The Qt name filter of one filter: "Excel Files (*.xls *.xlsx)".
std::string qt_name_filter(const DialogFilter& filter);

// The save dialog's path with the chosen filter's first extension appended
// when the typed name has none ("backup" + JSON Files -> "backup.json").
std::string with_default_extension(const std::string& path, const DialogFilter* chosen);

class DialogPlugin : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
  PermissionSets permissions() const override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;
};

}  // namespace velbrook::framework
