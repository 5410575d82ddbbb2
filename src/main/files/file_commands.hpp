#pragma once
// Commands 21-22: showing a file in the file manager and reading an image
// file as a data URL.
#include "main/command_table.hpp"

namespace velbrook::host {

void add_file_commands(CommandTable& table);

}  // namespace velbrook::host
