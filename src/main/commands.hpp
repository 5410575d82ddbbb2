#pragma once
// Each group of commands adds its entries to the table here.
#include "main/command_table.hpp"

namespace velbrook::host {

// Adds the commands of every group to the table.
void add_all_commands(CommandTable& table);

}  // namespace velbrook::host
