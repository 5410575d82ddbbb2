#pragma once
// Each group of commands adds its entries to the table here.
#include "command_table.hpp"

namespace velbrook::host {

// Adds every built command, in the order of the command table.
void add_all_commands(CommandTable& table);

}  // namespace velbrook::host
