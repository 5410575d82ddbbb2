#pragma once
// Commands 9-18: sending, pasting and copying texts, images and files.
#include "main/command_table.hpp"

namespace velbrook::host {

void add_delivery_commands(CommandTable& table);

}  // namespace velbrook::host
