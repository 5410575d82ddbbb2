#pragma once
// Commands 1-4: the chat windows open, the one in front, a window's
// rectangle and whether it is in front.
#include "main/command_table.hpp"

namespace velbrook::host {

void add_recognition_commands(CommandTable& table);

}  // namespace velbrook::host
