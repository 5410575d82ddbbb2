/*
 * Registers ten commands: six press keys into a chat window (send or paste of a text, an image or
 * a file) and four only fill the clipboard. Each registered command is a lambda that binds a
 * KeyAction or a copy step onto one of four generic coroutine bodies. A body builds a DeliveryEnv
 * from the app, reads its arguments by name, awaits the delivery or copy, and turns the outcome
 * into the command's reply. The names in each ArgSpec list must match the names the bodies read,
 * such as "hwnd" and "file_path".
 */
#include "main/delivery/delivery_commands.hpp"

#include "main/delivery/delivery.hpp"
#include "main/delivery/delivery_environment.hpp"

namespace velbrook::host {

namespace {

// A failure passes its Error through whole as the command's refusal; success answers JSON null,
// since none of these commands returns a value.
CommandResult to_reply(const Result<void>& outcome) {
  if (!outcome) return outcome.failure();
  return nlohmann::ordered_json(nullptr);
}

// The bodies are plain coroutines that take what they need as parameters;
// the command wrappers below only bind the key action or the copy step.
asio::awaitable<CommandResult> run_text(framework::App& app, const CommandArgs& args, KeyAction action) {
  // The env is built per call, but its lock and its record of unfetched pastes are process-wide
  // statics, so concurrent commands still share one lock.
  DeliveryEnv env = host_delivery_env(app);
  co_return to_reply(co_await deliver_text(env, action, args.handle("hwnd"), args.string("text")));
}

asio::awaitable<CommandResult> run_image(framework::App& app, const CommandArgs& args, KeyAction action) {
  DeliveryEnv env = host_delivery_env(app);
  // Both arguments are optional here; deliver_image takes the file when one is given, else the
  // Base64 image.
  co_return to_reply(co_await deliver_image(env, action, args.handle("hwnd"), args.optional_string("file_path"),
                                            args.optional_string("base64_image")));
}

asio::awaitable<CommandResult> run_file(framework::App& app, const CommandArgs& args, KeyAction action) {
  DeliveryEnv env = host_delivery_env(app);
  co_return to_reply(co_await deliver_file(env, action, args.handle("hwnd"), args.string("file_path")));
}

using CopyStep = asio::awaitable<Result<void>> (*)(DeliveryEnv&, std::string);

// The key is taken by value: a coroutine keeps its by-value parameters in its frame, so the
// argument name stays valid across the await.
asio::awaitable<CommandResult> run_copy(framework::App& app, const CommandArgs& args, CopyStep step, std::string key) {
  DeliveryEnv env = host_delivery_env(app);
  co_return to_reply(co_await step(env, args.string(key)));
}

using Body = asio::awaitable<CommandResult> (*)(framework::App&, const CommandArgs&, KeyAction);

// The lambda captures the function pointer and the action by value, so one stored command starts a
// fresh coroutine on each call.
AsyncCommand with_action(Body body, KeyAction action) {
  return [body, action](framework::App& app, const CommandArgs& args) { return body(app, args, action); };
}

AsyncCommand copy_command(CopyStep step, std::string key) {
  return [step, key](framework::App& app, const CommandArgs& args) { return run_copy(app, args, step, key); };
}

const std::vector<ArgSpec> kTextArgs = {{"app_handle", ArgType::AppHandle},
                                        {"hwnd", ArgType::Handle},
                                        {"text", ArgType::String}};
const std::vector<ArgSpec> kImageArgs = {{"app_handle", ArgType::AppHandle},
                                         {"hwnd", ArgType::Handle},
                                         {"file_path", ArgType::OptionalString},
                                         {"base64_image", ArgType::OptionalString}};
const std::vector<ArgSpec> kFileArgs = {{"app_handle", ArgType::AppHandle},
                                        {"hwnd", ArgType::Handle},
                                        {"file_path", ArgType::String}};

// The key is also the name run_copy reads, so copy_args("text") yields app_handle and text.
std::vector<ArgSpec> copy_args(const std::string& key) {
  return {{"app_handle", ArgType::AppHandle}, {key, ArgType::String}};
}

}  // namespace

void add_delivery_commands(CommandTable& table) {
  table.add({"send_text_to_window", kTextArgs, with_action(run_text, KeyAction::PasteAndSend)});
  table.add({"paste_text_to_window", kTextArgs, with_action(run_text, KeyAction::Paste)});
  table.add({"send_image_to_window", kImageArgs, with_action(run_image, KeyAction::PasteAndSend)});
  table.add({"paste_image_to_window", kImageArgs, with_action(run_image, KeyAction::Paste)});
  table.add({"send_file_to_window", kFileArgs, with_action(run_file, KeyAction::PasteAndSend)});
  table.add({"paste_file_to_window", kFileArgs, with_action(run_file, KeyAction::Paste)});
  // Each copy command names its argument twice, once for its spec and once for the body; the two
  // strings must be equal.
  table.add({"copy_to_clipboard", copy_args("text"), copy_command(copy_text, "text")});
  table.add(
      {"copy_image_base64_to_clipboard", copy_args("base64_image"), copy_command(copy_image_base64, "base64_image")});
  table.add({"copy_image_file_to_clipboard", copy_args("file_path"), copy_command(copy_image_file, "file_path")});
  table.add({"copy_file_to_clipboard", copy_args("file_path"), copy_command(copy_file, "file_path")});
}

}  // namespace velbrook::host
