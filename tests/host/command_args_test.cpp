// The argument reader and the dispatcher, driven through dispatch_command
// with a small table of commands shaped like the host's own.
#include "dispatcher.hpp"
#include "recognition/browser_attach_settings.hpp"

#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace velbrook;
using namespace velbrook::host;
using framework::App;
using framework::Invocation;
using nlohmann::json;
using namespace std::chrono_literals;

// The reply parsed back into its parts. An accepted reply keeps its whole parsed text in payload
// and leaves code empty. A refused reply keeps only its "message" in payload and its "code" in
// code. text always holds the reply exactly as sent, for tests that compare the wire form byte for
// byte.
struct Answer {
  bool ok = false;
  json payload;      // the value, or a refusal's message
  std::string text;  // the reply as sent
  std::string code;  // a refusal's code
};

// A refusal's text must be a JSON object with both "message" and "code", or json::at throws. For
// example, {"code":"failed","message":"x"} gives payload "x" and code "failed". An accepted reply
// such as "true" becomes the payload unchanged.
Answer answer_of(bool ok, const std::string& text) {
  const json sent = json::parse(text);
  if (ok) return {ok, sent, text, {}};
  return {ok, sent.at("message"), text, sent.at("code").get<std::string>()};
}

// Turns an absent optional into JSON null, so a body can echo "missing" distinctly from an empty
// string. For example, a file_path of "" comes back as "" and not as null.
json optional_json(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
json optional_json(const std::optional<std::uint64_t>& v) { return v ? json(*v) : json(nullptr); }

// Each test gets a fresh App whose command handler routes every invocation into dispatch_command
// with this fixture's table_. SetUp fills table_ with six commands, and single tests add more
// before calling.
class DispatcherTest : public ::testing::Test {
 protected:
  // QCoreApplication is made once per process and never again. argc and argv are static because Qt
  // requires them to stay valid for as long as the application object lives.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "command_args_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  // Only the window labelled "main" is listed in the capability. That is why a caller from the
  // "settings" window is refused in the ACL test.
  void SetUp() override {
    framework::AppContext context;
    context.capability.windows = {"main"};
    app_ = std::make_unique<App>(std::move(context), plugins_);
    // The handler reads table_ at call time, so commands added after this line, here or in a test
    // body, are still found.
    app_->set_command_handler([this](App& app, Invocation& inv) { return dispatch_command(app, inv, table_); });

    // Wraps a plain function into an AsyncCommand coroutine that first counts itself in
    // bodies_run_. Tests use that count to prove that a refused call never reached its body.
    const auto async = [this](auto body) -> AsyncCommand {
      return [this, body](App&, const CommandArgs& a) -> asio::awaitable<CommandResult> {
        ++bodies_run_;
        co_return body(a);
      };
    };
    // Each body echoes what it read, so a test can compare the reader's result with the expected
    // JSON.
    table_.add({"get_window_rect", {{"hwnd", ArgType::Handle}}, async([](const CommandArgs& a) {
                  return CommandResult(json{{"hwnd", a.handle("hwnd")}});
                })});
    // The specs are read in this order, and the first key that fails is the one reported. For
    // example, {"x":1,"y":"2"} is refused at y before width is looked at. app_handle is never
    // looked up in the JSON: every case here omits it and still succeeds.
    table_.add({"set_current_window_position",
                {{"app_handle", ArgType::AppHandle},
                 {"x", ArgType::Int32},
                 {"y", ArgType::Int32},
                 {"width", ArgType::Int32},
                 {"height", ArgType::Int32}},
                async([](const CommandArgs& a) {
                  return CommandResult(json{a.int32("x"), a.int32("y"), a.int32("width"), a.int32("height")});
                })});
    // Both image fields are optional strings. A missing key and an explicit null both come back as
    // null.
    table_.add({"send_image_to_window",
                {{"app_handle", ArgType::AppHandle},
                 {"hwnd", ArgType::Handle},
                 {"file_path", ArgType::OptionalString},
                 {"base64_image", ArgType::OptionalString}},
                async([](const CommandArgs& a) {
                  return CommandResult(json{{"file_path", optional_json(a.optional_string("file_path"))},
                                            {"base64_image", optional_json(a.optional_string("base64_image"))}});
                })});
    // target_hwnd is an optional handle. It is null when absent or null, and refused when it is
    // negative, just like a required handle.
    table_.add({"download_and_copy_gif",
                {{"app_handle", ArgType::AppHandle},
                 {"gif_url", ArgType::String},
                 {"gif_title", ArgType::String},
                 {"target_hwnd", ArgType::OptionalHandle}},
                async([](const CommandArgs& a) {
                  return CommandResult(json{a.string("gif_url"), a.string("gif_title"),
                                            optional_json(a.optional_handle("target_hwnd"))});
                })});
    // Answers with the boolean as read. Integers and strings are refused, not converted.
    table_.add({"set_attach_to_browser",
                {{"app_handle", ArgType::AppHandle}, {"include_browsers", ArgType::Bool}},
                async([](const CommandArgs& a) { return CommandResult(json(a.boolean("include_browsers"))); })});
    // Reads only the application handle, so even a bytes payload with no JSON keys succeeds.
    table_.add({"detach_from_window", {{"app_handle", ArgType::AppHandle}}, async([](const CommandArgs&) {
                  return CommandResult(json(nullptr));
                })});
  }

  // Drops the App at the end of each test, so no command from one test can answer into the next
  // one's fixture.
  void TearDown() override { app_.reset(); }

  // Sends one request through the framework's entry and waits for its reply.
  Answer call(const std::string& name, const json& args, bool bytes_payload = false,
              framework::Caller caller = {"main", "velbrook://localhost/index.html"}) {
    // The promise is shared, so the Reply can still set it after this function has returned on a
    // timeout.
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    Invocation inv;
    inv.name = name;
    inv.args = args;
    inv.bytes_payload = bytes_payload;
    inv.caller = std::move(caller);
    inv.reply =
        framework::Reply([answer](bool ok, const std::string& text) { answer->set_value(answer_of(ok, text)); });
    // This goes through the App's own entry, so the ACL check runs before dispatch_command.
    // Calling dispatch_command directly skips that check.
    app_->handle(std::move(inv));
    // After ten seconds the call counts as failed and returns ok = false with the payload
    // "timeout". The test goes on, rather than hanging on a lost reply.
    if (future.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << name << ": no reply within 10 s";
      return {false, "timeout"};
    }
    return future.get();
  }

  // Passed to the App constructor. Declared before app_, so the App is destroyed first.
  framework::PluginRegistry plugins_;
  CommandTable table_;
  // Atomic because the bodies run on runtime worker threads while the test thread reads the count.
  std::atomic<int> bodies_run_{0};
  std::unique_ptr<App> app_;
};

// One row of the argument table: the command, its arguments, whether the call carries a bytes
// payload, whether it should succeed, and the expected result or error text.
struct ArgCase {
  const char* command;
  const char* args;  // JSON text, so that 5.0 stays a floating-point number
  bool bytes_payload;
  bool ok;
  const char* expected;  // JSON text of the result, or the error text
};

// The error texts show the reader's rules. A handle is an unsigned 64-bit integer, and any float
// is refused even when whole: 5.0 and 5e0 both print as `5.0`. 18446744073709551616 overflows u64,
// so the parser stores it as a float and it is reported as `1.8446744073709552e+19`. Key lookup is
// case sensitive, so "HWND" counts as missing. Unread keys are ignored.
const ArgCase kArgCases[] = {
    // handle
    {"get_window_rect", R"({"hwnd": 5})", false, true, R"({"hwnd": 5})"},
    {"get_window_rect", R"({"hwnd": 0})", false, true, R"({"hwnd": 0})"},
    {"get_window_rect", R"({"hwnd": 18446744073709551615})", false, true, R"({"hwnd": 18446744073709551615})"},
    {"get_window_rect", R"({"hwnd": -1})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid value: integer `-1`, expected u64"},
    {"get_window_rect", R"({"hwnd": 1.5})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid type: floating point `1.5`, expected u64"},
    {"get_window_rect", R"({"hwnd": 5.0})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid type: floating point `5.0`, expected u64"},
    {"get_window_rect", R"({"hwnd": 5e0})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid type: floating point `5.0`, expected u64"},
    {"get_window_rect", R"({"hwnd": 18446744073709551616})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid type: floating point `1.8446744073709552e+19`, "
     "expected u64"},
    {"get_window_rect", R"({"hwnd": "5"})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid type: string \"5\", expected u64"},
    {"get_window_rect", R"({"hwnd": null})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid type: null, expected u64"},
    {"get_window_rect", R"({"hwnd": true})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid type: boolean `true`, expected u64"},
    {"get_window_rect", R"({"hwnd": [1]})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: invalid type: sequence, expected u64"},
    {"get_window_rect", R"({})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: command get_window_rect missing required key hwnd"},
    {"get_window_rect", R"({"HWND": 5})", false, false,
     "invalid args `hwnd` for command `get_window_rect`: command get_window_rect missing required key hwnd"},
    // a key the command does not read is ignored, app_handle included
    {"get_window_rect", R"({"app_handle": "anything", "hwnd": 3, "extra": [1, 2]})", false, true, R"({"hwnd": 3})"},
    {"get_window_rect", R"({})", true, false,
     "invalid args `hwnd` for command `get_window_rect`: command get_window_rect expected a value for key hwnd but "
     "the IPC call used a bytes payload"},

    // signed 32-bit, read in table order: the first failing key is reported
    {"set_current_window_position", R"({"x": -2147483648, "y": 2147483647, "width": 0, "height": 350})", false, true,
     "[-2147483648, 2147483647, 0, 350]"},
    {"set_current_window_position", R"({"x": 2147483648, "y": 0, "width": 0, "height": 0})", false, false,
     "invalid args `x` for command `set_current_window_position`: invalid value: integer `2147483648`, expected i32"},
    {"set_current_window_position", R"({"x": -2147483649, "y": 0, "width": 0, "height": 0})", false, false,
     "invalid args `x` for command `set_current_window_position`: invalid value: integer `-2147483649`, expected "
     "i32"},
    {"set_current_window_position", R"({"x": 1.0, "y": 0, "width": 0, "height": 0})", false, false,
     "invalid args `x` for command `set_current_window_position`: invalid type: floating point `1.0`, expected i32"},
    {"set_current_window_position", R"({"x": 1, "y": "2"})", false, false,
     "invalid args `y` for command `set_current_window_position`: invalid type: string \"2\", expected i32"},
    {"set_current_window_position", R"({"x": 1, "y": 2, "height": 3})", false, false,
     "invalid args `width` for command `set_current_window_position`: command set_current_window_position missing "
     "required key width"},

    // optional string: missing and null read alike
    {"send_image_to_window", R"({"hwnd": 1})", false, true, R"({"file_path": null, "base64_image": null})"},
    {"send_image_to_window", R"({"hwnd": 1, "file_path": null, "base64_image": null})", false, true,
     R"({"file_path": null, "base64_image": null})"},
    {"send_image_to_window", R"({"hwnd": 1, "file_path": "/tmp/a.png"})", false, true,
     R"({"file_path": "/tmp/a.png", "base64_image": null})"},
    {"send_image_to_window", R"({"hwnd": 1, "file_path": ""})", false, true,
     R"({"file_path": "", "base64_image": null})"},
    {"send_image_to_window", R"({"hwnd": 1, "file_path": 5})", false, false,
     "invalid args `file_path` for command `send_image_to_window`: invalid type: integer `5`, expected a string"},
    {"send_image_to_window", R"({"file_path": "/tmp/a.png"})", false, false,
     "invalid args `hwnd` for command `send_image_to_window`: command send_image_to_window missing required key "
     "hwnd"},

    // string and optional handle
    {"download_and_copy_gif", R"({"gif_url": "http://g/x.gif", "gif_title": "cat"})", false, true,
     R"(["http://g/x.gif", "cat", null])"},
    {"download_and_copy_gif", R"({"gif_url": "u", "gif_title": "t", "target_hwnd": null})", false, true,
     R"(["u", "t", null])"},
    {"download_and_copy_gif", R"({"gif_url": "u", "gif_title": "t", "target_hwnd": 42})", false, true,
     R"(["u", "t", 42])"},
    {"download_and_copy_gif", R"({"gif_url": "u", "gif_title": "t", "target_hwnd": -1})", false, false,
     "invalid args `target_hwnd` for command `download_and_copy_gif`: invalid value: integer `-1`, expected u64"},
    {"download_and_copy_gif", R"({"gif_url": null, "gif_title": "t"})", false, false,
     "invalid args `gif_url` for command `download_and_copy_gif`: invalid type: null, expected a string"},
    {"download_and_copy_gif", R"({"gif_url": "u"})", false, false,
     "invalid args `gif_title` for command `download_and_copy_gif`: command download_and_copy_gif missing required "
     "key gif_title"},

    // boolean
    {"set_attach_to_browser", R"({"include_browsers": true})", false, true, "true"},
    {"set_attach_to_browser", R"({"include_browsers": false})", false, true, "false"},
    {"set_attach_to_browser", R"({"include_browsers": 1})", false, false,
     "invalid args `include_browsers` for command `set_attach_to_browser`: invalid type: integer `1`, expected a "
     "boolean"},
    {"set_attach_to_browser", R"({"include_browsers": "true"})", false, false,
     "invalid args `include_browsers` for command `set_attach_to_browser`: invalid type: string \"true\", expected "
     "a boolean"},

    // a command that reads only the application handle reads nothing, even from bytes
    {"detach_from_window", R"({})", false, true, "null"},
    {"detach_from_window", R"({})", true, true, "null"},
};

// For each row it checks ok, and then the payload. On success the payload is compared with the
// parsed expected text; on refusal it is compared as a JSON string. Finally it checks that the
// body ran exactly once for a success and never for a refusal.
TEST_F(DispatcherTest, ReadsArgumentsByTheTable) {
  for (const auto& c : kArgCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args + (c.bytes_payload ? " (bytes)" : ""));
    const int before = bodies_run_.load();
    // Parsing the args from text keeps 5.0 a float. A C++ json literal would not reproduce the
    // parser's number kinds.
    const Answer answer = call(c.command, json::parse(c.args), c.bytes_payload);
    EXPECT_EQ(answer.ok, c.ok);
    if (c.ok)
      EXPECT_EQ(answer.payload, json::parse(c.expected));
    else
      EXPECT_EQ(answer.payload, json(c.expected));
    // A refused argument ends the command before its body runs.
    EXPECT_EQ(bodies_run_.load() - before, c.ok ? 1 : 0);
  }
}

// Values built in C++ are stored as signed integers, while the parser stores non-negatives as
// unsigned. So std::int64_t{-1} must be refused with the same text as a parsed -1, and
// std::uint64_t{7} must still read as an i32.
TEST_F(DispatcherTest, ArgumentsBuiltInTheHostReadLikeParsedOnes) {
  // The parser keeps non-negative numbers unsigned; values built from C++
  // integers are signed. Both must read the same.
  EXPECT_EQ(call("get_window_rect", json{{"hwnd", 9}}).payload, json({{"hwnd", 9}}));
  EXPECT_EQ(call("get_window_rect", json{{"hwnd", std::int64_t{-1}}}).payload,
            json("invalid args `hwnd` for command `get_window_rect`: invalid value: integer `-1`, expected u64"));
  // Mixes unsigned, signed and plain int values in one object. All four must read as i32,
  // including 2147483647 at the top of the range.
  const json position{{"x", std::uint64_t{7}}, {"y", std::int64_t{-7}}, {"width", 0}, {"height", 2147483647}};
  EXPECT_EQ(call("set_current_window_position", position).payload, json({7, -7, 0, 2147483647}));
  EXPECT_EQ(call("download_and_copy_gif", json{{"gif_url", "u"}, {"gif_title", "t"}, {"target_hwnd", 3}}).payload,
            json({"u", "t", 3}));
}

TEST_F(DispatcherTest, CallsFromAnythingButOurOwnPagesAreRefusedAndRunNothing) {
  const framework::Caller callers[] = {
      {"main", "http://127.0.0.1:8123/index.html"},
      {"main", "velbrook://localhost.evil.example/index.html"},
      {"main", "about:blank"},
      {"main", ""},  // before the first page has loaded
      {"settings", "velbrook://localhost/index.html"},
  };
  for (const auto& caller : callers) {
    // A plugin-style name with a prefix and "|" is refused by the same check as plain command
    // names.
    for (const char* name : {"get_window_rect", "set_attach_to_browser", "get_window_rectx", "plugin:log|log"}) {
      SCOPED_TRACE(caller.window_label + " @ " + caller.url + ": " + name);
      const Answer answer = call(name, json{{"hwnd", 1}, {"include_browsers", true}}, false, caller);
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.payload, json(std::string("Command ") + name + " not allowed by ACL"));
    }
  }
  // No refused caller reached any body.
  EXPECT_EQ(bodies_run_.load(), 0);
  // A final allowed call shows that the refusals left nothing that blocks the next call.
  EXPECT_TRUE(call("get_window_rect", json{{"hwnd", 1}}).ok);  // our own page still reaches it
}

// Names are matched exactly as sent. Case, leading or trailing spaces, a longer or shorter name,
// and the empty name all give "Command <name> not found". No body runs for any of them.
TEST_F(DispatcherTest, UnknownNamesAreNotFoundAsSent) {
  for (const char* name : {"get_window_rectx", "Get_window_rect", "get_window_rect ", " get_window_rect",
                           "GET_WINDOW_RECT", "", "get_window"}) {
    SCOPED_TRACE(name);
    const Answer answer = call(name, json{{"hwnd", 1}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, json("Command " + std::string(name) + " not found"));
  }
  EXPECT_EQ(bodies_run_.load(), 0);
}

// A MainThreadCommand runs synchronously inside dispatch_command. Its reply is sent before
// dispatch returns, on the same thread that called it.
TEST_F(DispatcherTest, MainThreadCommandAnswersAtOnceOnTheCallingThread) {
  std::thread::id ran_on;
  table_.add(
      {"get_import_template_path", {{"app", ArgType::AppHandle}}, MainThreadCommand([&](App&, const CommandArgs&) {
         ran_on = std::this_thread::get_id();
         return CommandResult(json("/tmp/import_template_1.1.xlsx"));
       })});
  bool ok = false;
  json payload;
  Invocation inv;
  inv.name = "get_import_template_path";
  inv.args = json{{"app", 1}};
  inv.reply = framework::Reply([&](bool o, const std::string& text) {
    ok = o;
    payload = json::parse(text);
  });
  // This copy is kept so sent() can be asked about after dispatch. The test relies on copies of a
  // Reply sharing their sent state.
  const framework::Reply reply = inv.reply;
  // Called directly, without the App's entry and so without an ACL check. It must return true for
  // a command that is in the table.
  ASSERT_TRUE(dispatch_command(*app_, inv, table_));
  EXPECT_TRUE(reply.sent());  // answered before dispatch returned
  EXPECT_TRUE(ok);
  EXPECT_EQ(payload, json("/tmp/import_template_1.1.xlsx"));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// An AsyncCommand replies only when its coroutine completes, and it runs on a runtime worker
// rather than the dispatching thread.
TEST_F(DispatcherTest, AsyncCommandAnswersOnlyWhenItsTaskHasFinished) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  std::atomic<std::thread::id> ran_on{};
  table_.add({"is_window_active",
              {{"hwnd", ArgType::Handle}},
              AsyncCommand([&, released](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
                ran_on = std::this_thread::get_id();
                // Blocks the worker thread until release is set, or at most ten seconds. The reply
                // must therefore still be missing after 100 ms.
                released.wait_for(10s);
                co_return CommandResult(json(true));
              })});
  auto answer = std::make_shared<std::promise<Answer>>();
  auto future = answer->get_future();
  Invocation inv;
  inv.name = "is_window_active";
  inv.args = json{{"hwnd", 9}};
  inv.reply = framework::Reply([answer](bool ok, const std::string& text) { answer->set_value(answer_of(ok, text)); });
  ASSERT_TRUE(dispatch_command(*app_, inv, table_));
  // A reply within 100 ms would mean the dispatcher answered before the body finished.
  EXPECT_EQ(future.wait_for(100ms), std::future_status::timeout) << "replied before the task finished";
  release->set_value();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  const Answer got = future.get();
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.payload, json(true));
  EXPECT_NE(ran_on.load(), std::this_thread::get_id());
}

TEST_F(DispatcherTest, TheQuickCommandsAnswerAtOnceWhileEveryWorkerIsHeld) {
  // Registers the browser-attach setting that the host's get/set_attach_to_browser commands read
  // and write. The test requires this to succeed before those commands are called.
  ASSERT_TRUE(app_->manage(std::make_shared<BrowserAttachSettings>()));
  // More waiting tasks than the runtime has workers, as long deliveries would be.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto held = std::make_shared<std::atomic<int>>(0);
  // Posts 64 blocking tasks, which the test's own comment takes to be more than the runtime has
  // workers. Every worker then sits on released.wait() until the test releases them.
  for (int i = 0; i < 64; ++i)
    asio::post(app_->runtime().executor(), [released, held] {
      ++*held;
      released.wait();
    });
  while (held->load() == 0) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(100ms);  // every worker has taken one by now

  // A command on the runtime waits for a free worker ...
  auto queued = std::make_shared<std::promise<Answer>>();
  auto queued_answer = queued->get_future();
  Invocation async_call;
  async_call.name = "detach_from_window";
  async_call.reply =
      framework::Reply([queued](bool ok, const std::string& text) { queued->set_value(answer_of(ok, text)); });
  // detach_from_window comes from table_ and needs a runtime worker, so its reply should stay
  // pending while every worker is held.
  ASSERT_TRUE(dispatch_command(*app_, async_call, table_));

  // ... while the host's quick commands answer before dispatch returns.
  const struct {
    const char* name;
    json args;
    const char* reply;
  } quick[] = {
      {"get_attach_to_browser", json::object(), "false"},
      {"set_attach_to_browser", json{{"include_browsers", true}}, "null"},
      {"get_attach_to_browser", json::object(), "true"},
      {"set_attach_to_browser", json{{"include_browsers", "yes"}}, nullptr},
  };
  for (const auto& q : quick) {
    SCOPED_TRACE(q.name);
    std::optional<Answer> answer;
    Invocation inv;
    inv.name = q.name;
    inv.args = q.args;
    inv.reply = framework::Reply([&answer](bool ok, const std::string& text) { answer = answer_of(ok, text); });
    // The reply is set on this thread, inside dispatch, so there is no future to wait on. answer
    // must be filled before the next line.
    ASSERT_TRUE(dispatch_command(*app_, inv));
    ASSERT_TRUE(answer.has_value()) << "no answer before dispatch returned";
    if (q.reply) {
      EXPECT_TRUE(answer->ok);
      EXPECT_EQ(answer->text, q.reply);
    } else {
      EXPECT_FALSE(answer->ok);
      // Only the prefix is checked. rfind from position 0 returns 0 exactly when the message
      // starts with the command's argument-refusal text.
      EXPECT_EQ(answer->payload.get<std::string>().rfind(
                    "invalid args `include_browsers` for command `set_attach_to_browser`: ", 0),
                0u);
    }
  }
  // Still no reply after the quick commands shows that every worker really was held throughout.
  EXPECT_EQ(queued_answer.wait_for(50ms), std::future_status::timeout) << "the runtime was not held";
  release->set_value();
  ASSERT_EQ(queued_answer.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(queued_answer.get().ok);
}

// The command waits runs until releases has run, with a five-second limit. If tasks ran one at a
// time, releases would start only after that wait timed out, and waits would answer "the partner
// never ran".
TEST_F(DispatcherTest, TasksAreNotSerialised) {
  // The first command waits for the second; serialised tasks would never get there.
  auto partner = std::make_shared<std::promise<void>>();
  std::shared_future<void> partner_ran = partner->get_future().share();
  table_.add({"waits", {}, AsyncCommand([partner_ran](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
                if (partner_ran.wait_for(5s) != std::future_status::ready) co_return fail("the partner never ran");
                co_return CommandResult(json("first"));
              })});
  table_.add({"releases", {}, AsyncCommand([partner](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
                partner->set_value();
                co_return CommandResult(json("second"));
              })});
  // call blocks until its reply arrives, so waits is sent from another thread while this thread
  // sends releases.
  auto first = std::async(std::launch::async, [&] { return call("waits", json::object()); });
  // Gives waits a head start so that it is already blocked when releases arrives.
  std::this_thread::sleep_for(20ms);
  const Answer second = call("releases", json::object());
  const Answer first_answer = first.get();
  EXPECT_EQ(second.payload, json("second"));
  EXPECT_TRUE(first_answer.ok);
  EXPECT_EQ(first_answer.payload, json("first"));
}

// in_call_order makes the 60 bodies start in dispatch order. Each body records n and then yields
// on a 2 ms timer. The timer frees the thread rather than blocking it, so later calls can start
// during the pause, and only their start order is checked.
TEST_F(DispatcherTest, InCallOrderCommandsStartInTheOrderTheCallsArrived) {
  // Each body notes its call's number and then waits, so that the next one
  // can start meanwhile; started on the shared pool they would race.
  std::mutex mutex;
  std::vector<int> started;
  table_.add({.name = "create_toolbar_window",
              .args = {{"n", ArgType::Int32}},
              .body = AsyncCommand([&](App&, const CommandArgs& a) -> asio::awaitable<CommandResult> {
                {
                  std::lock_guard lock(mutex);
                  started.push_back(a.int32("n"));
                }
                // The timer runs on the coroutine's own executor, so the wait yields instead of
                // blocking a worker.
                asio::steady_timer pause(co_await asio::this_coro::executor, 2ms);
                co_await pause.async_wait(asio::use_awaitable);
                co_return CommandResult(json("toolbar"));
              }),
              .in_call_order = true});
  constexpr int kCalls = 60;
  std::vector<std::future<Answer>> answers;
  for (int n = 0; n < kCalls; ++n) {
    auto answer = std::make_shared<std::promise<Answer>>();
    answers.push_back(answer->get_future());
    Invocation inv;
    inv.name = "create_toolbar_window";
    inv.args = json{{"n", n}};
    inv.reply =
        framework::Reply([answer](bool ok, const std::string& text) { answer->set_value(answer_of(ok, text)); });
    // All 60 calls are dispatched before any reply is awaited, so they are pending at the same
    // time.
    ASSERT_TRUE(dispatch_command(*app_, inv, table_));
  }
  for (auto& answer : answers) {
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get().payload, json("toolbar"));
  }
  // The expected start order: 0, 1, …, 59.
  std::vector<int> expected(kCalls);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(started, expected);
}

// A body's fail text becomes the refusal message unchanged. A thrown exception becomes "<name>
// failed: <what()>". Either way the reply is sent exactly once.
TEST_F(DispatcherTest, FailingAndThrowingBodiesAnswerOnceWithTheirText) {
  table_.add({"fails", {}, AsyncCommand([](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
                co_return fail("Failed to set foreground window");
              })});
  table_.add({"throws", {}, AsyncCommand([](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
                throw std::runtime_error("boom");
                // Never reached, but it makes the lambda a coroutine so the throw happens inside
                // the awaitable.
                co_return CommandResult(json(nullptr));
              })});
  std::atomic<int> replies{0};
  const Answer failed = call("fails", json::object());
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.payload, json("Failed to set foreground window"));

  auto answer = std::make_shared<std::promise<Answer>>();
  auto future = answer->get_future();
  Invocation inv;
  inv.name = "throws";
  inv.args = json::object();
  inv.caller = {"main", "velbrook://localhost/index.html"};
  inv.reply = framework::Reply([answer, &replies](bool ok, const std::string& text) {
    // Only the first reply sets the promise, since a second set_value would throw. Every reply is
    // counted, so a duplicate still shows up in replies.
    if (++replies == 1) answer->set_value(answer_of(ok, text));
  });
  app_->handle(std::move(inv));
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  const Answer thrown = future.get();
  EXPECT_FALSE(thrown.ok);
  EXPECT_EQ(thrown.payload, json("throws failed: boom"));
  // Leaves time for a late second reply before checking that there was exactly one.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(replies.load(), 1);
}

// A refusal leaves one log line with the command's name and its text, and
// none of the values it was called with; an answered command leaves none.
TEST_F(DispatcherTest, RefusedCommandsAreLoggedWithoutTheirArguments) {
  // The body refuses with a fixed text, so only the argument could leak "my password" into the
  // log.
  table_.add({"send_secret",
              {{"text", ArgType::String}},
              AsyncCommand([](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
                co_return fail("Window 7 is gone");
              })});
  // The sink keeps the last 16 lines, and "%v" keeps just the message text, so lines can be
  // compared exactly.
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  sink->set_pattern("%v");
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("dispatcher-test", sink));

  // The password is an argument here and must not appear in the log line.
  EXPECT_FALSE(call("send_secret", {{"text", "my password 123"}}).ok);
  const Answer wrong_type = call("set_attach_to_browser", {{"include_browsers", "my password 456"}});
  // The reply to the page carries the full reader error, including the value. Only the log line
  // stops after the command name.
  EXPECT_EQ(wrong_type.payload,
            "invalid args `include_browsers` for command `set_attach_to_browser`: invalid type: string \"my password "
            "456\", expected a boolean");
  // A command that succeeds must add no log line, so exactly two lines are expected.
  EXPECT_TRUE(call("detach_from_window", json::object()).ok);
  const auto lines = sink->last_formatted();
  // The previous logger is restored before any ASSERT can return early from the test.
  spdlog::set_default_logger(previous);

  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Command send_secret refused: Window 7 is gone\n");
  // An argument refusal is logged only up to "for command `<name>`". The detail that quotes the
  // value is left out.
  EXPECT_EQ(lines[1],
            "Command set_attach_to_browser refused: invalid args `include_browsers` for command "
            "`set_attach_to_browser`\n");
  for (const auto& line : lines) EXPECT_EQ(line.find("my password"), std::string::npos) << line;
}

// Every refusal reaches the page as {"code", "message"}: a command's own
// refusal with the code it failed with, whatever else went wrong (a refused
// argument, a body that threw, an unknown name) as "failed".
TEST_F(DispatcherTest, ARefusalCrossesAsItsCodeAndItsMessage) {
  // Builds a command that refuses with the given Refusal. Its message names the refusal's code so
  // each case's text differs.
  const auto refusing = [](Refusal refusal) {
    return AsyncCommand([refusal](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
      co_return fail(refusal, "refused as " + std::string(refusal_code(refusal)));
    });
  };
  table_.add({"window_gone", {}, refusing(Refusal::WindowGone)});
  table_.add({"not_chat_window", {}, refusing(Refusal::NotChatWindow)});
  table_.add({"no_answer", {}, refusing(Refusal::NoAnswer)});
  table_.add({"plain", {}, AsyncCommand([](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
                co_return fail("plain refusal");
              })});
  table_.add({"on_main", {}, MainThreadCommand([](App&, const CommandArgs&) -> CommandResult {
                return fail(Refusal::WindowGone, "gone on the main thread");
              })});
  table_.add({"part_sent", {}, MainThreadCommand([](App&, const CommandArgs&) -> CommandResult {
                // An Error can carry an ItemsSent count. It is sent as "items_sent" and "items"
                // after code and message; here 1 of 3 items were sent.
                Error cut = fail(Refusal::WindowGone, "closed part way");
                cut.items = ItemsSent{1, 3};
                return cut;
              })});
  struct Case {
    const char* name;
    json args;
    const char* sent;
  };
  // Compared as exact text, so key order and the absence of spaces matter. Every refusal without a
  // Refusal code is sent with code "failed": a plain fail, an argument refusal, or an unknown
  // name.
  const Case cases[] = {
      {"window_gone", json::object(), R"({"code":"window_gone","message":"refused as window_gone"})"},
      {"not_chat_window", json::object(), R"({"code":"not_chat_window","message":"refused as not_chat_window"})"},
      {"no_answer", json::object(), R"({"code":"no_answer","message":"refused as no_answer"})"},
      {"on_main", json::object(), R"({"code":"window_gone","message":"gone on the main thread"})"},
      {"part_sent", json::object(), R"({"code":"window_gone","message":"closed part way","items_sent":1,"items":3})"},
      {"plain", json::object(), R"({"code":"failed","message":"plain refusal"})"},
      {"get_window_rect", json::object(),
       R"({"code":"failed","message":"invalid args `hwnd` for command `get_window_rect`: command get_window_rect missing required key hwnd"})"},
      {"get_window_rectx", json::object(), R"({"code":"failed","message":"Command get_window_rectx not found"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = call(c.name, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.sent);
  }
}

// A polled command's everyday refusal is a warning once per change: a run
// of equal refusals logs the first as a warning and the rest at debug
// level; another refusal, or one after an answer, is a warning again.
TEST_F(DispatcherTest, APolledCommandsRepeatedRefusalIsWarnedOncePerChange) {
  // Each call takes the next scripted outcome. An empty string answers null; any other string
  // refuses with that text. Six calls produce five log lines, because the answer logs nothing.
  auto answers = std::make_shared<std::vector<std::string>>(
      std::vector<std::string>{"not a chat window", "not a chat window", "", "not a chat window",
                               "no foreground window", "no foreground window"});
  auto next = std::make_shared<std::size_t>(0);
  table_.add({.name = "poll_front",
              .args = {},
              .body = AsyncCommand([answers, next](App&, const CommandArgs&) -> asio::awaitable<CommandResult> {
                // Calls are made one after another, each waiting for its reply, so the shared
                // index is never advanced by two bodies at once.
                const std::string answer = (*answers)[(*next)++];
                if (answer.empty()) co_return nlohmann::ordered_json(nullptr);
                co_return fail(answer);
              }),
              .polled = true});
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  // "%l" prefixes the level name, so warning and debug lines can be told apart.
  sink->set_pattern("%l %v");
  auto previous = spdlog::default_logger();
  auto logger = std::make_shared<spdlog::logger>("dispatcher-test", sink);
  // Lowered to debug, since otherwise the repeated refusals would not reach the sink.
  logger->set_level(spdlog::level::debug);
  spdlog::set_default_logger(logger);
  for (std::size_t i = 0; i < answers->size(); ++i) (void)call("poll_front", json::object());
  const auto lines = sink->last_formatted();
  spdlog::set_default_logger(previous);

  // The expected sequence is: warning, then debug for the repeat; warning again after the null
  // answer; warning for the new text, then debug for its repeat.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "warning Command poll_front refused: not a chat window\n",
                       "debug Command poll_front refused: not a chat window\n",
                       "warning Command poll_front refused: not a chat window\n",
                       "warning Command poll_front refused: no foreground window\n",
                       "debug Command poll_front refused: no foreground window\n",
                   }));
}

}  // namespace

// The types that only plug-in operations read, through the same reader.
namespace {

using framework::ArgSpec;
using framework::ArgType;

// These specs are read directly by framework::read_command_args, without an App or a table. The
// first failing key in this order is the one reported.
const std::vector<ArgSpec> kOperationSpecs = {{"count", ArgType::UInt32},
                                              {"limit", ArgType::OptionalInt32},
                                              {"flag", ArgType::OptionalBool},
                                              {"x", ArgType::Float64},
                                              {"names", ArgType::StringList}};

// Collects every read value into one array, with absent optionals as null, so a whole case
// compares with a single JSON value.
json read_back(const framework::CommandArgs& a) {
  const auto limit = a.optional_int32("limit");
  const auto flag = a.optional_boolean("flag");
  return {a.uint32("count"), limit ? json(*limit) : json(nullptr), flag ? json(*flag) : json(nullptr), a.float64("x"),
          a.string_list("names")};
}

struct OperationCase {
  const char* args;
  const char* expected;  // the values read back as JSON, or the refusal
};

// An integer x such as -3 reads as the float64 -3.0, but a string does not. A missing optional and
// a null one read alike. A list element of the wrong type is reported with that element's type,
// for example integer `2`.
const OperationCase kOperationCases[] = {
    {R"({"count": 4294967295, "limit": -2147483648, "flag": true, "x": 1.5, "names": ["a", ""]})",
     R"([4294967295, -2147483648, true, 1.5, ["a", ""]])"},
    {R"({"count": 0, "limit": null, "x": -3, "names": []})", R"([0, null, null, -3.0, []])"},
    {R"({"count": 0, "flag": null, "x": 0, "names": []})", R"([0, null, null, 0.0, []])"},
    {R"({"count": 4294967296})",
     "invalid args `count` for command `op`: invalid value: integer `4294967296`, expected u32"},
    {R"({"count": -1})", "invalid args `count` for command `op`: invalid value: integer `-1`, expected u32"},
    {R"({"count": 1.0})", "invalid args `count` for command `op`: invalid type: floating point `1.0`, expected u32"},
    {R"({})", "invalid args `count` for command `op`: command op missing required key count"},
    {R"({"count": 1, "limit": 2147483648})",
     "invalid args `limit` for command `op`: invalid value: integer `2147483648`, expected i32"},
    {R"({"count": 1, "flag": "yes"})",
     "invalid args `flag` for command `op`: invalid type: string \"yes\", expected a boolean"},
    {R"({"count": 1, "x": "1"})", "invalid args `x` for command `op`: invalid type: string \"1\", expected f64"},
    {R"({"count": 1})", "invalid args `x` for command `op`: command op missing required key x"},
    {R"({"count": 1, "x": 1, "names": "a"})",
     "invalid args `names` for command `op`: invalid type: string \"a\", expected a sequence of strings"},
    {R"({"count": 1, "x": 1, "names": ["a", 2]})",
     "invalid args `names` for command `op`: invalid type: integer `2`, expected a string"},
    {R"({"count": 1, "x": 1, "names": null})",
     "invalid args `names` for command `op`: invalid type: null, expected a sequence of strings"},
};

// read_command_args returns either the values or the refusal text. Only args is set on the
// invocation, so these cases use the default for bytes_payload.
TEST(OperationArgs, ReadEveryTypeTheOperationsUse) {
  for (const auto& c : kOperationCases) {
    SCOPED_TRACE(c.args);
    Invocation inv;
    inv.args = json::parse(c.args);
    const auto read = framework::read_command_args("op", kOperationSpecs, inv);
    if (read)
      EXPECT_EQ(read_back(read.value()), json::parse(c.expected));
    else
      EXPECT_EQ(read.error(), c.expected);
  }
}

}  // namespace
