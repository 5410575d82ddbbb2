// The XDG autostart entry: quoting of the Exec line and the whole entry text.
#include "framework/plugins/autostart/autostart_entry.hpp"

#include <gtest/gtest.h>

using namespace velbrook::framework;

// Plain arguments pass unchanged and a percent sign is doubled; an argument with a space, quote,
// dollar, backslash or nothing at all is put in double quotes, and each escaping backslash is
// itself written twice.
TEST(AutostartEntry, ExecArgumentsAreQuotedByTheDesktopEntryRules) {
  const struct {
    std::string argument;
    std::string written;
  } cases[] = {
      {"--flag1", "--flag1"},
      {"/opt/velbrook/velbrook", "/opt/velbrook/velbrook"},
      {"/home/a b/velbrook", R"("/home/a b/velbrook")"},
      {"100%", "100%%"},
      {"a$b", R"("a\\$b")"},      // \$ inside the quotes, its backslash written twice
      {R"(a\b)", R"("a\\\\b")"},  // a literal backslash takes four
      {R"(say "hi")", R"("say \\"hi\\"")"},
      {"it's", R"("it's")"},
      {"", R"("")"},
  };
  // Streaming the argument names the failing case in the message.
  for (const auto& c : cases) EXPECT_EQ(quote_exec_argument(c.argument), c.written) << c.argument;
}

TEST(AutostartEntry, EntryStartsTheExecutableWithTheExtraArguments) {
  // Only the executable path, which holds a space, is quoted; the extra arguments follow as given.
  EXPECT_EQ(autostart_entry_text("Velbrook", "/opt/Velbrook dir/velbrook", {"--flag1", "--flag2"}),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Velbrook\n"
            "Exec=\"/opt/Velbrook dir/velbrook\" --flag1 --flag2\n"
            "Terminal=false\n"
            "StartupNotify=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  // The entry's file is the id plus ".desktop", inside the config directory's autostart folder.
  EXPECT_EQ(autostart_entry_path("/home/u/.config", "tw.kestrune.velbrook"),
            std::filesystem::path("/home/u/.config/autostart/tw.kestrune.velbrook.desktop"));
}
