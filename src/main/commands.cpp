#include "commands.hpp"

#include "delivery/delivery_commands.hpp"
#include "docking/docking_commands.hpp"
#include "files/file_commands.hpp"
#include "gif/gif_commands.hpp"
#include "files/storage_commands.hpp"
#include "files/template_commands.hpp"
#include "recognition/recognition_commands.hpp"
#include "selection/selection_commands.hpp"

namespace velbrook::host {

void add_all_commands(CommandTable& table) {
  add_recognition_commands(table);
  add_docking_commands(table);
  add_delivery_commands(table);
  add_gif_commands(table);
  add_file_commands(table);
  add_template_commands(table);
  add_storage_commands(table);
  add_selection_commands(table);
}

}  // namespace velbrook::host
