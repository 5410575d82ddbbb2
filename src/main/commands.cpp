#include "commands.hpp"

namespace velbrook::host {

void add_all_commands(CommandTable& table) {
  // Command groups join here as their bodies are built, for example
  // add_file_commands(table);
  (void)table;
}

}  // namespace velbrook::host
