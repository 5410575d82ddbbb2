// The permission check of page calls, against the real built-in capability.
#include "framework/context.hpp"
#include "framework/permission.hpp"
#include "setup/services.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using namespace velbrook::framework;

// Built once on first use, as a function-local static, from the built-in permission sets of the
// host's services.
const AppContext& context() {
  static const AppContext ctx = build_app_context(velbrook::host::built_in_permission_sets());
  return ctx;
}
const Capability& capability() { return context().capability; }

const char* const kMainPage = "velbrook://localhost/index.html";

// Exactly the three window labels belong to this capability, and local_only is set.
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

// What the pages may call, operation by operation: a grant added to or lost
// from a service's permission sets shows here.
TEST(Capability, GrantsExactlyTheseOperations) {
  // The operations resolved from the 54 entries. std::set ignores order, so any operation added or
  // lost fails the comparison.
  const std::set<std::string> expected = {
      "plugin:app|identifier",
      "plugin:app|name",
      "plugin:app|settings",
      "plugin:app|version",
      "plugin:autostart|disable",
      "plugin:autostart|enable",
      "plugin:autostart|is_enabled",
      "plugin:credentials|delete",
      "plugin:credentials|get",
      "plugin:credentials|release",
      "plugin:credentials|reserve",
      "plugin:credentials|set",
      "plugin:dialog|ask",
      "plugin:dialog|confirm",
      "plugin:dialog|message",
      "plugin:dialog|open",
      "plugin:dialog|save",
      "plugin:event|emit",
      "plugin:event|emit_to",
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:fs|close",
      "plugin:fs|create",
      "plugin:fs|exists",
      "plugin:fs|mkdir",
      "plugin:fs|open",
      "plugin:fs|read",
      "plugin:fs|read_dir",
      "plugin:fs|read_file",
      "plugin:fs|read_text_file",
      "plugin:fs|read_text_file_lines",
      "plugin:fs|read_text_file_lines_next",
      "plugin:fs|remove",
      "plugin:fs|stat",
      "plugin:fs|write",
      "plugin:fs|write_file",
      "plugin:fs|write_text_file",
      "plugin:global-shortcut|is_registered",
      "plugin:global-shortcut|register",
      "plugin:global-shortcut|unregister",
      "plugin:http|fetch",
      "plugin:http|fetch_cancel",
      "plugin:http|fetch_read_body",
      "plugin:http|fetch_send",
      "plugin:image|from_bytes",
      "plugin:image|from_path",
      "plugin:image|new",
      "plugin:image|rgba",
      "plugin:image|size",
      "plugin:log|log",
      "plugin:menu|append",
      "plugin:menu|items",
      "plugin:menu|new",
      "plugin:menu|remove",
      "plugin:opener|open_path",
      "plugin:opener|open_url",
      "plugin:opener|reveal_item_in_dir",
      "plugin:os|arch",
      "plugin:os|exe_extension",
      "plugin:os|family",
      "plugin:os|locale",
      "plugin:os|os_type",
      "plugin:os|platform",
      "plugin:os|version",
      "plugin:path|basename",
      "plugin:path|dirname",
      "plugin:path|extname",
      "plugin:path|is_absolute",
      "plugin:path|join",
      "plugin:path|normalize",
      "plugin:path|resolve",
      "plugin:path|resolve_directory",
      "plugin:resources|close",
      "plugin:shell|open",
      "plugin:tray|get_by_id",
      "plugin:tray|new",
      "plugin:tray|remove_by_id",
      "plugin:tray|set_tooltip",
      "plugin:updater|check",
      "plugin:updater|download",
      "plugin:updater|download_and_install",
      "plugin:updater|install",
      "plugin:webview|webview_position",
      "plugin:webview|webview_size",
      "plugin:window-state|filename",
      "plugin:window-state|restore_state",
      "plugin:window-state|save_window_state",
      "plugin:window|available_monitors",
      "plugin:window|close",
      "plugin:window|current_monitor",
      "plugin:window|cursor_position",
      "plugin:window|hide",
      "plugin:window|inner_position",
      "plugin:window|inner_size",
      "plugin:window|is_always_on_top",
      "plugin:window|is_closable",
      "plugin:window|is_decorated",
      "plugin:window|is_enabled",
      "plugin:window|is_focused",
      "plugin:window|is_fullscreen",
      "plugin:window|is_maximizable",
      "plugin:window|is_maximized",
      "plugin:window|is_minimizable",
      "plugin:window|is_minimized",
      "plugin:window|is_resizable",
      "plugin:window|is_visible",
      "plugin:window|minimize",
      "plugin:window|monitor_from_point",
      "plugin:window|outer_position",
      "plugin:window|outer_size",
      "plugin:window|primary_monitor",
      "plugin:window|scale_factor",
      "plugin:window|set_always_on_top",
      "plugin:window|set_focus",
      "plugin:window|show",
      "plugin:window|start_dragging",
      "plugin:window|theme",
      "plugin:window|title",
      "plugin:window|unminimize",
  };
  EXPECT_EQ(capability().operations, expected);
}

// Removing a set that an entry names makes both the context build and the merge throw
// std::runtime_error rather than grant less.
TEST(Capability, AnEntryNoServiceDefinesIsABuildFault) {
  auto sets = velbrook::host::built_in_permission_sets();
  sets.erase("fs:allow-write-file");
  EXPECT_THROW(build_app_context(sets), std::runtime_error);
  EXPECT_THROW(merge_permission_sets(sets, {{"fs:default", {}}}), std::runtime_error);
}

struct OperationCase {
  const char* operation;
  bool allowed;
};

// Granted operations, window and shell operations that are not granted, services no entry names,
// and malformed or differently written names.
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

// Every window label is checked with the main page's address; a refusal carries the text "Command
// <operation> not allowed by ACL".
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

// Uses a page address whose path differs from kMainPage's, and every resolved operation must still
// pass from each of the three windows.
TEST(PermissionCheck, TheSmallWindowsCanCallExactlyWhatTheMainWindowCan) {
  for (const auto& operation : capability().operations)
    for (const char* label : {"main", "toolbar", "translation"})
      EXPECT_TRUE(check_operation(capability(), Caller{label, "velbrook://localhost/toolbar.html"}, operation).ok())
          << label << " " << operation;
}

// The label must be one of the three, with case counting. The address needs the velbrook scheme
// and the host exactly "localhost"; any path, query or fragment passes.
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
    // A refusal for the caller reads the same as a refusal for the operation.
    if (!result.ok()) EXPECT_EQ(result.error(), "Command plugin:fs|write_file not allowed by ACL");
  }
}

// Any http or https address passes, with the scheme matched in any case, and with user info, port
// and fragment allowed. Other schemes and addresses without a scheme are refused.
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

// "*" matches within one path segment, including an empty one, but not across "/"; "**" matches
// anything, even the empty string. A pattern without wildcards must equal the value exactly.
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
  // The single "**" pattern lets open_path accept any path, in Unix or Windows form.
  EXPECT_EQ(capability().open_path_allow, std::vector<std::string>{"**"});
}

}  // namespace
