/*
 * Registers two asynchronous commands that take a file path: one asks the system file manager to
 * show the file, the other answers an image file as a data URL.
 */
#include "main/files/file_commands.hpp"

#include "main/files/image_data_url.hpp"

#include "framework/main_thread.hpp"
#include "platform/file_manager.hpp"

namespace velbrook::host {

namespace {

asio::awaitable<CommandResult> show_item_in_folder(framework::App& app, const CommandArgs& args) {
  // The file manager is asked from the main thread, where the session bus
  // connection lives; the task waits without holding a worker.
  std::function<void(std::function<void(Result<void>)>)> ask =
      [path = args.string("file_path")](std::function<void(Result<void>)> done) {
        platform::show_in_file_manager(path, std::move(done));
      };
  // The coroutine resumes only once the file manager call reports through its done callback, and a
  // failure there becomes the command's error.
  auto shown = co_await framework::on_main_thread_until_done<Result<void>>(app, std::move(ask));
  if (!shown) co_return fail("Failed to open file in explorer: " + shown.error());
  co_return nlohmann::ordered_json(nullptr);
}

asio::awaitable<CommandResult> get_image_base64(framework::App&, const CommandArgs& args) {
  // Errors of the check, read or scaling steps pass through unchanged as the command's failure.
  auto url = image_data_url(args.string("file_path"));
  if (!url) co_return fail(url.error());
  co_return nlohmann::ordered_json(url.value());
}

}  // namespace

void add_file_commands(CommandTable& table) {
  table.add({"show_item_in_folder", {{"file_path", ArgType::String}}, AsyncCommand(show_item_in_folder)});
  table.add({"get_image_base64", {{"file_path", ArgType::String}}, AsyncCommand(get_image_base64)});
}

}  // namespace velbrook::host
