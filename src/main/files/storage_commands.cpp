#include "main/files/storage_commands.hpp"

#include "main/files/storage_folder.hpp"
#include "platform/folders.hpp"

namespace velbrook::host {

namespace {

CommandResult get_storage_folder_state(framework::App& app, const CommandArgs&) {
  const auto folder = platform::web_storage_dir(app.context().identifier);
  if (!folder) return fail("Failed to get the storage folder: unknown path");
  const StorageFolderState state = storage_folder_state(*folder);
  return nlohmann::ordered_json{{"free_bytes", state.free_bytes}, {"writable", state.writable}};
}

}  // namespace

void add_storage_commands(CommandTable& table) {
  table.add({"get_storage_folder_state", {{"app", ArgType::AppHandle}}, MainThreadCommand(get_storage_folder_state)});
}

}  // namespace velbrook::host
