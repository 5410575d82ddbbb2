#pragma once
// Commands 5-8 and 20: docking the main window beside a chat window,
// detaching it, and the shared browser setting.
#include "main/command_table.hpp"

namespace velbrook::host {

void add_docking_commands(CommandTable& table);

}  // namespace velbrook::host
