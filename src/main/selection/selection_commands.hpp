#pragma once
// The selection feature's commands: create_toolbar_window and
// create_translation_window.
#include "main/command_table.hpp"

namespace velbrook::host {

void add_selection_commands(CommandTable& table);

}  // namespace velbrook::host
