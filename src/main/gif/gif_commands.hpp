#pragma once
// Command 19, download_and_copy_gif.
#include "main/command_table.hpp"

namespace velbrook::host {

void add_gif_commands(CommandTable& table);

}  // namespace velbrook::host
