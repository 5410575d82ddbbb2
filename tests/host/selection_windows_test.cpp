// The selection windows: the scripts that hand a page its data, the
// translation window's title, the two windows' build options, and the
// arguments the two commands refuse before anything is built.
#include "dispatcher.hpp"
#include "selection/hook_script.hpp"
#include "selection/selection_windows.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <future>
#include <memory>

namespace {

using namespace velbrook;
using namespace velbrook::host;
using nlohmann::json;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

// The JSON argument of the script's one hook call, checked against the
// guarded form around it.
std::string hook_argument(const std::string& script, const std::string& hook, bool delayed) {
  // The expected call is guarded, so a page that has not defined the hook ignores the script; for
  // "setToolbarData" the head ends in "window.setToolbarData(" and the argument starts right after
  // it.
  const std::string head = "if (typeof window." + hook + " === 'function') {\n  window." + hook + "(";
  const std::string tail = ");\n}";
  std::string body = script;
  // A delayed script wraps the guarded call in a 100 ms setTimeout; the wrapper is stripped first
  // so the same head and tail checks apply to what is inside.
  if (delayed) {
    const std::string timer_head = "setTimeout(() => {\n";
    const std::string timer_tail = "\n}, 100);";
    // rfind from position 0 can only match at 0, so this is a starts-with test.
    EXPECT_EQ(body.rfind(timer_head, 0), 0u) << script;
    EXPECT_TRUE(body.size() > timer_tail.size() && body.ends_with(timer_tail)) << script;
    body = body.substr(timer_head.size(), body.size() - timer_head.size() - timer_tail.size());
  }
  EXPECT_EQ(body.rfind(head, 0), 0u) << script;
  EXPECT_TRUE(body.ends_with(tail)) << script;
  // A body shorter than head plus tail would make the length below wrap around; the failed checks
  // above already report it, and an empty argument is returned instead.
  if (body.size() < head.size() + tail.size()) return {};
  // What lies between the opening parenthesis and ");\n}": for "...window.h({\"text\":\"a\"});\n}"
  // that is {"text":"a"}.
  return body.substr(head.size(), body.size() - head.size() - tail.size());
}

// Characters that end a line inside a JavaScript string literal before
// ES2019, or always: a raw one would break the script.
bool has_raw_line_end(const std::string& literal) {
  // U+2028 and U+2029 are not looked for: KeepsCharactersOutsideAsciiAsTheyAre expects them to
  // stay raw in the literal.
  return literal.find('\n') != std::string::npos || literal.find('\r') != std::string::npos;
}

// The name labels the case in test names and failure output; the text is a std::string so it can
// hold a NUL byte.
struct TextCase {
  const char* name;
  std::string text;
};

// GoogleTest prints a parameter with this, so failures show the case's name rather than its raw
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Each text tries a different way to break out of or corrupt the script's literal; the
// control-character case passes its length, 9 (3 + NUL + 4 + BEL), so the NUL is kept.
const TextCase kTexts[] = {
    {"quotes", "say \"hi\" and 'bye' `tick` ${x}"},
    {"backslashes", "C:\\path\\to\\file \\n is not a line break \\"},
    {"line breaks and tabs", "first\nsecond\r\nthird\ttab"},
    {"closing script tag", "</script><script>alert(1)</script>"},
    {"line and paragraph separators", "a\u2028b\u2029c"},
    {"non-Latin text", "你好，世界 — こんにちは 안녕하세요 Привет 🙂"},
    {"empty text", ""},
    {"control characters", std::string("nul\0bell\a", 9)},
    {"script injection attempt", "\"}); window.injected = true; ({\""},
};

class ToolbarScript : public ::testing::TestWithParam<TextCase> {};

TEST_P(ToolbarScript, CarriesTheTextUnchangedAndThePointAsIntegers) {
  const std::string& text = GetParam().text;
  // A usual point, a negative point left of and above the main screen, and the int limits;
  // -2147483647 - 1 writes the smallest int without a literal that does not fit in int.
  for (const auto [x, y] : {std::pair{120, 340}, std::pair{-1920, -1080}, std::pair{-2147483647 - 1, 2147483647}}) {
    const std::string argument = hook_argument(toolbar_data_script(text, x, y), "setToolbarData", true);
    EXPECT_FALSE(has_raw_line_end(argument)) << argument;
    const ordered_json parsed = ordered_json::parse(argument);
    // Parsing back and comparing proves the text survives unchanged, whatever bytes it holds.
    EXPECT_EQ(parsed, (ordered_json{{"text", text}, {"x", x}, {"y", y}})) << argument;
    // The keys in the hook's order, and the point as plain decimal integers.
    EXPECT_EQ(argument.rfind("{\"text\":", 0), 0u) << argument;
    // std::to_string gives the same decimal form as a JSON integer, so (-1920, -1080) must end in
    // ,"x":-1920,"y":-1080}; a fraction or a quoted number would fail here.
    EXPECT_TRUE(argument.ends_with(",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}")) << argument;
  }
}

class TranslationScript : public ::testing::TestWithParam<TextCase> {};

TEST_P(TranslationScript, CarriesTextAndModeUnchangedWithAndWithoutTheTimer) {
  const std::string& text = GetParam().text;
  // Besides the two known modes and an empty one, the text itself is used as the mode, so the
  // escaping is checked on the second field too.
  for (const std::string& mode : {std::string("translate"), std::string("ai-reply"), std::string(), text}) {
    // Now must give a bare guarded call, After100ms the setTimeout wrapper; the timing picks the
    // delayed flag below.
    for (const auto timing : {HookTiming::Now, HookTiming::After100ms}) {
      const std::string argument = hook_argument(translation_data_script(text, mode, timing), "setTranslationData",
                                                 timing == HookTiming::After100ms);
      EXPECT_FALSE(has_raw_line_end(argument)) << argument;
      EXPECT_EQ(ordered_json::parse(argument), (ordered_json{{"text", text}, {"mode", mode}})) << argument;
      EXPECT_EQ(argument.rfind("{\"text\":", 0), 0u) << argument;
    }
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "line breaks and tabs" gives line_breaks_and_tabs.
std::string case_name(const ::testing::TestParamInfo<TextCase>& info) {
  std::string out;
  for (const char c : std::string(info.param.name)) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// Both suites run over the same nine texts.
INSTANTIATE_TEST_SUITE_P(Texts, ToolbarScript, ::testing::ValuesIn(kTexts), case_name);
INSTANTIATE_TEST_SUITE_P(Texts, TranslationScript, ::testing::ValuesIn(kTexts), case_name);

TEST(HookScript, KeepsCharactersOutsideAsciiAsTheyAre) {
  const std::string argument = hook_argument(toolbar_data_script("你好 \u2028", 0, 0), "setToolbarData", true);
  EXPECT_NE(argument.find("你好 \u2028"), std::string::npos) << argument;
}

// The literal is split because "\xffb" would be read as one hex escape taking the b; 0xFF never
// occurs in UTF-8.
TEST(HookScript, ReplacesBytesThatAreNotUtf8InsteadOfFailing) {
  const std::string argument = hook_argument(toolbar_data_script("a\xff"
                                                                 "b",
                                                                 0, 0),
                                             "setToolbarData", true);
  // The bad byte becomes U+FFFD and the bytes around it stay.
  EXPECT_EQ(json::parse(argument)["text"], "a\uFFFDb");
}

TEST(TranslationWindowTitle, IsTranslateOnlyForTheExactMode) {
  // Only the exact mode gives the translate title: a capital, a trailing space or a NUL counted
  // into the length (the 10-byte case) all give the reply title, so the comparison covers the
  // whole length.
  const std::pair<std::string, std::string> cases[] = {
      {"translate", "翻译"}, {"ai-reply", "AI回复"},   {"Translate", "AI回复"},
      {"", "AI回复"},        {"translate ", "AI回复"}, {std::string("translate\0", 10), "AI回复"},
  };
  for (const auto& [mode, title] : cases) {
    EXPECT_EQ(translation_window_title(mode), title) << "mode: " << mode;
    // The built config must carry the same title the helper gives.
    EXPECT_EQ(translation_window_config(mode).title, title) << "mode: " << mode;
  }
}

TEST(SelectionWindows, BuildOptionsFollowTheWindowTable) {
  struct Expected {
    framework::WindowConfig config;
    const char *label, *url, *title;
    int width, height, min_width, min_height;
    bool always_on_top, skip_taskbar, resizable;
  };
  // Toolbar: 300 by 40, no minimum, on top, off the taskbar, fixed size; translation: 400 by 500,
  // at least 350 by 400, resizable.
  const Expected windows[] = {
      {toolbar_window_config(), "toolbar", "toolbar.html", "工具栏", 300, 40, 0, 0, true, true, false},
      {translation_window_config("translate"), "translation", "translation.html", "翻译", 400, 500, 350, 400, false,
       false, true},
  };
  for (const auto& w : windows) {
    const framework::WindowConfig& c = w.config;
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.label, w.label);
    EXPECT_EQ(c.url, w.url);
    EXPECT_EQ(c.title, w.title);
    // std::tie checks the four sizes at once and prints both tuples on a mismatch.
    EXPECT_EQ(std::tie(c.width, c.height, c.min_width, c.min_height),
              std::tie(w.width, w.height, w.min_width, w.min_height));
    EXPECT_EQ(c.always_on_top, w.always_on_top);
    EXPECT_EQ(c.skip_taskbar, w.skip_taskbar);
    EXPECT_EQ(c.resizable, w.resizable);
    // Shared by both: frameless, transparent, hidden until positioned, never
    // minimised or maximised, closable and focused.
    EXPECT_FALSE(c.decorations);
    EXPECT_TRUE(c.transparent);
    EXPECT_TRUE(c.shadow);
    EXPECT_FALSE(c.visible);
    EXPECT_FALSE(c.minimizable);
    EXPECT_FALSE(c.maximizable);
    EXPECT_TRUE(c.closable);
    EXPECT_TRUE(c.focus);
    EXPECT_FALSE(c.center);
  }
}

// Bad arguments, through the host's own command table: refused with the
// command layer's text before anything is built (no event loop runs here,
// so a command that went on to build a window would never answer).
class SelectionArguments : public ::testing::Test {
 protected:
  // QCoreApplication keeps references to argc and argv for its whole life, so they are static; it
  // is made once for the process and reused by every test.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "selection_windows_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  // Each test gets a new App with an empty context and no plugins.
  void SetUp() override { app_ = std::make_unique<framework::App>(framework::AppContext{}, plugins_); }

  std::pair<bool, json> call(const std::string& name, const json& args) {
    // Shared so the promise outlives this call when a reply comes after the 10 s wait gives up.
    auto answer = std::make_shared<std::promise<std::pair<bool, json>>>();
    auto future = answer->get_future();
    framework::Invocation inv;
    inv.name = name;
    inv.args = args;
    inv.caller = {"main", "velbrook://localhost/index.html"};
    inv.reply = framework::Reply([answer](bool ok, const std::string& text) {
      // A refusal's message: its code is checked with the dispatcher's own tests.
      const json payload = json::parse(text);
      // A success keeps the whole payload, a refusal only its message; at throws if the message is
      // missing.
      answer->set_value({ok, ok ? payload : payload.at("message")});
    });
    EXPECT_TRUE(dispatch_command(*app_, inv));
    // A missing answer is reported as success, so the EXPECT_FALSE below fails and shows this text
    // instead of the test hanging.
    if (future.wait_for(10s) != std::future_status::ready) return {true, "no answer within 10 s"};
    return future.get();
  }

  framework::PluginRegistry plugins_;
  std::unique_ptr<framework::App> app_;
};

TEST_F(SelectionArguments, AreRefusedBeforeAnyWindowIsBuilt) {
  const json good_toolbar = {{"x", 10}, {"y", 20}, {"text", "hello"}};
  const json good_translation = {{"x", 10}, {"y", 20}, {"text", "hello"}, {"mode", "translate"}};
  struct Case {
    const char* command;
    json base;
    const char* key;
    json value;  // null: the key is left out
    const char* cause_start;
  };
  // Each case changes one key of good arguments; 2147483648 and -2147483649 lie one past the int
  // range on each side; an empty cause_start checks only the prefix, a missing key its exact
  // cause.
  const Case cases[] = {
      {"create_toolbar_window", good_toolbar, "x", 1.5, ""},
      {"create_toolbar_window", good_toolbar, "x", 2147483648LL, ""},
      {"create_toolbar_window", good_toolbar, "y", -2147483649LL, ""},
      {"create_toolbar_window", good_toolbar, "y", "20", ""},
      {"create_toolbar_window", good_toolbar, "x", nullptr, "command create_toolbar_window missing required key x"},
      {"create_toolbar_window", good_toolbar, "text", nullptr,
       "command create_toolbar_window missing required key text"},
      {"create_toolbar_window", good_toolbar, "text", 5, ""},
      {"create_translation_window", good_translation, "x", 3.0, ""},
      {"create_translation_window", good_translation, "text", json::array({"a"}), ""},
      {"create_translation_window", good_translation, "mode", nullptr,
       "command create_translation_window missing required key mode"},
      {"create_translation_window", good_translation, "mode", false, ""},
  };
  for (const Case& c : cases) {
    json args = c.base;
    // A null value removes the key, so a null argument itself is not tried here.
    if (c.value.is_null())
      args.erase(c.key);
    else
      args[c.key] = c.value;
    SCOPED_TRACE(std::string(c.command) + " " + args.dump());
    const auto [ok, payload] = call(c.command, args);
    EXPECT_FALSE(ok);
    ASSERT_TRUE(payload.is_string()) << payload;
    // For x = 1.5 the text must start "invalid args `x` for command `create_toolbar_window`: ".
    const std::string prefix = std::string("invalid args `") + c.key + "` for command `" + c.command + "`: ";
    const std::string text = payload.get<std::string>();
    EXPECT_EQ(text.rfind(prefix + c.cause_start, 0), 0u) << text;
    // Some cause must follow the prefix even when no start of it is given.
    EXPECT_GT(text.size(), prefix.size()) << text;
  }
}

}  // namespace
