#include "main/gif/gif_commands.hpp"

#include "main/delivery/delivery_environment.hpp"
#include "main/gif/gif_delivery.hpp"
#include "main/recognition/browser_attach_settings.hpp"

#include "platform/folders.hpp"

namespace velbrook::host {

namespace {

asio::awaitable<CommandResult> download_and_copy_gif(framework::App& app, const CommandArgs& args) {
  // gif_title is read for the argument check only.
  const GifRequest request{args.string("gif_url"), args.optional_handle("target_hwnd"), include_browsers(app)};
  const auto folder = platform::local_app_data_dir(app.context().identifier);
  const Result<std::filesystem::path> cache_dir =
      folder ? Result<std::filesystem::path>(*folder) : Result<std::filesystem::path>(fail("unknown path"));
  DeliveryEnv env = host_delivery_env(app);
  auto outcome = co_await deliver_gif(env, app.http(), cache_dir, request);
  if (!outcome) co_return fail(outcome.error());
  co_return nlohmann::ordered_json(nullptr);
}

}  // namespace

void add_gif_commands(CommandTable& table) {
  table.add({"download_and_copy_gif",
             {{"app_handle", ArgType::AppHandle},
              {"gif_url", ArgType::String},
              {"gif_title", ArgType::String},
              {"target_hwnd", ArgType::OptionalHandle}},
             AsyncCommand(download_and_copy_gif)});
}

}  // namespace velbrook::host
