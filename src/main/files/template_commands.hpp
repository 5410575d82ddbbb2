#pragma once
// Command 23, get_import_template_path: the import template's path, written
// first when it is missing.
#include "main/command_table.hpp"

namespace velbrook::host {

void add_template_commands(CommandTable& table);

}  // namespace velbrook::host
