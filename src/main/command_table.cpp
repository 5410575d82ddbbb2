#include "main/command_table.hpp"

#include "main/commands.hpp"

namespace velbrook::host {

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    add_all_commands(t);
    return t;
  }();
  return table;
}

}  // namespace velbrook::host
