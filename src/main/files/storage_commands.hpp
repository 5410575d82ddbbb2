#pragma once
// get_storage_folder_state: the free bytes and writability of the
// folder that holds the pages' storage.
#include "main/command_table.hpp"

namespace velbrook::host {

void add_storage_commands(CommandTable& table);

}  // namespace velbrook::host
