#include "main/files/template_commands.hpp"

#include "main/files/import_template.hpp"
#include "platform/folders.hpp"

#include <QString>

namespace velbrook::host {

namespace {

CommandResult get_import_template_path(framework::App& app, const CommandArgs&) {
  const auto folder = platform::app_data_dir(app.context().identifier);
  if (!folder) return fail("Failed to get app data directory: unknown path");
  auto path = ensure_import_template(*folder);
  if (!path) return fail(path.failure().refusal, "Failed to ensure template exists: " + path.error());
  // Bytes of the path that are not valid UTF-8 become U+FFFD.
  return nlohmann::ordered_json(QString::fromUtf8(path.value().native()).toStdString());
}

}  // namespace

void add_template_commands(CommandTable& table) {
  table.add({"get_import_template_path", {{"app", ArgType::AppHandle}}, MainThreadCommand(get_import_template_path)});
}

}  // namespace velbrook::host
