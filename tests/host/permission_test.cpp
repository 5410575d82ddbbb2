// The permission check of page calls, against the real built-in capability.
#include "framework/context.hpp"
#include "framework/permission.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace velbrook::framework;

const AppContext& context() {
  static const AppContext ctx = build_app_context();
  return ctx;
}
const Capability& capability() { return context().capability; }

const char* const kMainPage = "velbrook://localhost/index.html";

TEST(Capability, IsTheOneBuiltInCapability) {
  const Capability& c = capability();
  EXPECT_EQ(c.identifier, "main-capability");
  EXPECT_EQ(c.description, "Capability for the main window");
  EXPECT_EQ(c.windows, (std::set<std::string>{"main", "toolbar", "translation"}));
  EXPECT_TRUE(c.local_only);
  // The 53 entries of the pages' services, then the credential store's one.
  ASSERT_EQ(c.permissions.size(), 54u);
  EXPECT_EQ(c.permissions.back(), "credentials:default");
}

struct OperationCase {
  const char* operation;
  bool allowed;
};

const OperationCase kOperations[] = {
    {"plugin:window|close", true},
    {"plugin:window|hide", true},
    {"plugin:window|show", true},
    {"plugin:window|minimize", true},
    {"plugin:window|unminimize", true},
    {"plugin:window|set_focus", true},
    {"plugin:window|set_always_on_top", true},
    {"plugin:window|start_dragging", true},
    {"plugin:window|is_always_on_top", true},
    {"plugin:window|outer_position", true},
    {"plugin:window|maximize", false},
    {"plugin:window|set_size", false},
    {"plugin:window|set_position", false},
    {"plugin:window|destroy", false},
    {"plugin:event|listen", true},
    {"plugin:event|unlisten", true},
    {"plugin:event|emit", true},
    {"plugin:event|emit_to", true},
    {"plugin:app|version", true},
    {"plugin:path|join", true},
    {"plugin:http|fetch", true},
    {"plugin:http|fetch_send", true},
    {"plugin:http|fetch_read_body", true},
    {"plugin:http|fetch_cancel", true},
    {"plugin:fs|read_file", true},
    {"plugin:fs|write_file", true},
    {"plugin:fs|read_text_file", true},
    {"plugin:fs|write_text_file", true},
    {"plugin:fs|read_dir", true},
    {"plugin:fs|exists", true},
    {"plugin:fs|stat", true},
    {"plugin:fs|mkdir", true},
    {"plugin:fs|remove", true},
    {"plugin:fs|rename", false},
    {"plugin:fs|copy_file", false},
    {"plugin:dialog|ask", true},
    {"plugin:dialog|confirm", true},
    {"plugin:dialog|message", true},
    {"plugin:dialog|open", true},
    {"plugin:dialog|save", true},
    {"plugin:opener|open_url", true},
    {"plugin:opener|open_path", true},
    {"plugin:opener|reveal_item_in_dir", true},
    {"plugin:shell|open", true},
    {"plugin:shell|execute", false},
    {"plugin:shell|spawn", false},
    {"plugin:global-shortcut|register", true},
    {"plugin:global-shortcut|unregister", true},
    {"plugin:global-shortcut|is_registered", true},
    {"plugin:global-shortcut|unregister_all", false},
    {"plugin:autostart|is_enabled", true},
    {"plugin:autostart|enable", true},
    {"plugin:autostart|disable", true},
    {"plugin:window-state|save_window_state", true},
    {"plugin:window-state|restore_state", true},
    {"plugin:window-state|filename", true},
    {"plugin:updater|check", true},
    {"plugin:updater|download_and_install", true},
    {"plugin:log|log", true},
    {"plugin:os|platform", true},
    {"plugin:os|locale", true},
    {"plugin:os|hostname", false},
    // no entry names these services' operations
    {"plugin:process|restart", false},
    {"plugin:process|exit", false},
    {"plugin:clipboard-manager|write_text", false},
    {"plugin:clipboard-manager|read_text", false},
    {"plugin:machine-uid|get_machine_uid", false},
    {"plugin:clipboard|write_text", false},
    // names match exactly
    {"plugin:FS|write_file", false},
    {"plugin:fs|write_file ", false},
    {"plugin:fs|", false},
    {"plugin:fs", false},
    {"plugin:", false},
    {"fs:allow-write-file", false},
};

TEST(PermissionCheck, AllowsExactlyTheResolvedOperationsInEachWindow) {
  for (const char* label : {"main", "toolbar", "translation"}) {
    for (const auto& c : kOperations) {
      SCOPED_TRACE(std::string(label) + " " + c.operation);
      const auto result = check_operation(capability(), Caller{label, kMainPage}, c.operation);
      EXPECT_EQ(result.ok(), c.allowed);
      if (!result.ok()) EXPECT_EQ(result.error(), std::string("Command ") + c.operation + " not allowed by ACL");
    }
  }
}

TEST(PermissionCheck, TheSmallWindowsCanCallExactlyWhatTheMainWindowCan) {
  for (const auto& operation : capability().operations)
    for (const char* label : {"main", "toolbar", "translation"})
      EXPECT_TRUE(check_operation(capability(), Caller{label, "velbrook://localhost/toolbar.html"}, operation).ok())
          << label << " " << operation;
}

TEST(PermissionCheck, RefusesOtherWindowsAndOtherContent) {
  struct CallerCase {
    const char* label;
    const char* url;
    bool allowed;
  };
  const CallerCase cases[] = {
      {"main", "velbrook://localhost/index.html", true},
      {"main", "velbrook://localhost/", true},
      {"main", "velbrook://localhost", true},
      {"translation", "velbrook://localhost/translation.html?x=1#y", true},
      {"settings", "velbrook://localhost/index.html", false},
      {"Main", "velbrook://localhost/index.html", false},
      {"", "velbrook://localhost/index.html", false},
      {"main", "https://evil.example/index.html", false},
      {"main", "http://localhost/index.html", false},
      {"main", "velbrook://localhost.evil.example/index.html", false},
      {"main", "velbrook://localhostx/index.html", false},
      {"main", "velbrook://other/index.html", false},
      {"main", "file:///tmp/index.html", false},
      {"main", "about:blank", false},
      {"main", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " @ " + c.url);
    const auto result = check_operation(capability(), Caller{c.label, c.url}, "plugin:fs|write_file");
    EXPECT_EQ(result.ok(), c.allowed);
    if (!result.ok()) EXPECT_EQ(result.error(), "Command plugin:fs|write_file not allowed by ACL");
  }
}

TEST(HttpScope, PassesEveryHttpAndHttpsAddressOnly) {
  struct UrlCase {
    const char* url;
    bool allowed;
  };
  const UrlCase cases[] = {
      {"https://api.velbrook.app", true},
      {"https://api.velbrook.app/categories?page=2", true},
      {"http://localhost:3010/auth/login", true},
      {"http://localhost:3010/a/b/c", true},
      {"https://example.com/", true},
      {"http://127.0.0.1:1430/health", true},
      {"https://user:pw@host.example:8443/x#frag", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"ws://example.com/socket", false},
      {"javascript:alert(1)", false},
      {"data:text/plain,hi", false},
      {"example.com/x", false},
      {"//example.com/x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto result = check_http_url(capability(), c.url);
    EXPECT_EQ(result.ok(), c.allowed);
    if (!result.ok()) EXPECT_EQ(result.error(), std::string("url not allowed on the configured scope: ") + c.url);
  }
}

TEST(ScopePattern, GlobsMatchWithinOrAcrossSegments) {
  struct PatternCase {
    const char* pattern;
    const char* value;
    bool matches;
  };
  const PatternCase cases[] = {
      {"http://localhost:3010/*", "http://localhost:3010/auth", true},
      {"http://localhost:3010/*", "http://localhost:3010/", true},
      {"http://localhost:3010/*", "http://localhost:3010/auth/login", false},
      {"http://localhost:3010/*", "http://localhost:30100/auth", false},
      {"https://**", "https://a/b/c?d", true},
      {"https://**", "http://a/b", false},
      {"**", "/etc/passwd", true},
      {"**", "C:\\Users\\me\\file.txt", true},
      {"**", "", true},
      {"https://api.velbrook.app", "https://api.velbrook.app", true},
      {"https://api.velbrook.app", "https://api.velbrook.app.evil", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scope_pattern_matches(c.pattern, c.value), c.matches) << c.pattern << " ~ " << c.value;
  EXPECT_EQ(capability().open_path_allow, std::vector<std::string>{"**"});
}

}  // namespace
