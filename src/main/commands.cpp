#include "main/commands.hpp"

#include "main/delivery/delivery_commands.hpp"
#include "main/docking/docking_commands.hpp"
#include "main/files/file_commands.hpp"
#include "main/gif/gif_commands.hpp"
#include "main/files/storage_commands.hpp"
#include "main/files/template_commands.hpp"
#include "main/recognition/recognition_commands.hpp"
#include "main/selection/selection_commands.hpp"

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
