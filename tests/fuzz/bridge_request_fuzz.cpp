// A page's request as the bridge takes it: a command name and the argument
// text (a JSON object, or raw bytes as {"__bytes": "<Base64>"}), read by the
// bridge's own argument reader and handed to the framework's entry, the real
// dispatcher and argument reader, and the commands on the fake platform.
// Every request gets exactly one reply, whose text is JSON, and never the
// answer of a reply that was dropped.
//
// The commands that only read or change memory (the fake platform's windows
// and clipboard, the browser setting, the missing main window) run their real
// bodies; the others keep their argument tables but answer at once here: a
// fuzzer must neither wait 500 ms per attachment nor touch the disk or the
// network, nor open windows. A command added later starts as a stand-in.
#include "fuzz_check.hpp"

#include "command_table.hpp"
#include "dispatcher.hpp"
#include "framework/app.hpp"
#include "framework/bridge.hpp"
#include "platform/fake/fake_platform.hpp"
#include "setup/services.hpp"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>

namespace {

using namespace velbrook;
using namespace velbrook::host;
using nlohmann::json;

CommandTable fuzz_table() {
  static const std::set<std::string> kRealBodies = {
      "get_social_apps",
      "get_active_im_window",
      "get_window_rect",
      "is_window_active",
      "attach_to_window",
      "detach_from_window",
      "set_attach_to_browser",
      "get_attach_to_browser",
      "set_current_window_position",
      "copy_to_clipboard",
      "copy_image_base64_to_clipboard",
  };
  CommandTable table;
  for (CommandDef def : command_table().all()) {
    if (!kRealBodies.count(def.name)) {
      def.body = AsyncCommand([](framework::App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
        co_return CommandResult(json(nullptr));
      });
    }
    table.add(std::move(def));
  }
  return table;
}

struct Host {
  framework::PluginRegistry plugins;
  std::unique_ptr<framework::App> app;
  std::shared_ptr<platform::fake::FakePlatform> platform = std::make_shared<platform::fake::FakePlatform>();
  CommandTable table = fuzz_table();

  Host() {
    static int argc = 1;
    static char name[] = "bridge_request_fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    app = std::make_unique<framework::App>(framework::build_app_context(host::built_in_permission_sets()), plugins);
    platform->add_window(platform::fake::app_window(0x1001, u"Chat", u"/opt/telegram/Telegram"));
    platform->add_window(platform::fake::app_window(0x1002, u"Notes", u"/usr/bin/gedit"));
    app->manage<platform::Platform>(platform);
    app->set_command_handler(
        [this](framework::App& a, framework::Invocation& inv) { return dispatch_command(a, inv, table); });
  }
};

Host& the_host() {
  static Host* instance = new Host();  // lives as long as the process, as the real host's does
  return *instance;
}

}  // namespace

// Fields: the command name, the argument text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Host& h = the_host();
  const auto parts = fuzz::fields(fuzz::as_text(data, size), 2);

  auto replies = std::make_shared<std::atomic<int>>(0);
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  auto json_text = std::make_shared<std::atomic<bool>>(true);
  framework::Invocation inv;
  inv.name = std::string(parts[0]);
  inv.caller = {"main", "velbrook://localhost/index.html"};
  inv.reply = framework::Reply([replies, dropped, json_text](bool ok, std::string text) {
    const json payload = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (payload.is_discarded()) *json_text = false;
    if (!ok && payload == "The host dropped the request without an answer") *dropped = true;
    ++*replies;
  });

  const QString arguments = QString::fromUtf8(parts[1].data(), static_cast<qsizetype>(parts[1].size()));
  if (auto read = framework::read_request_arguments(QJsonValue(arguments), inv); !read) {
    inv.reply.error(read.error());
  } else {
    h.app->handle(std::move(inv));
  }

  // Far above any real answer here (a few ms), so a slow machine is no fault.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (*replies == 0 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  FUZZ_CHECK(*replies == 1);
  FUZZ_CHECK(*json_text);
  FUZZ_CHECK(!*dropped);
  h.platform->clear_log();
  return 0;
}
