// Which addresses the opener and shell services hand to the system, and the
// dialog service's filter helpers.
#include "framework/plugins/dialog_plugin.hpp"
#include "framework/net/external_url.hpp"

#include <gtest/gtest.h>

using namespace velbrook::framework;

TEST(ExternalUrl, OnlyMailtoTelHttpAndHttps) {
  for (const char* accepted : {"https://velbrook.app/support", "http://localhost:3010/x?y=1", "HTTPS://Example.com",
                               "mailto:someone@example.com?subject=Hello", "tel:+886212345678"})
    EXPECT_TRUE(parse_external_url(accepted)) << accepted;

  // Each refused address is paired with its exact error text. The empty string gets its own
  // message rather than the scheme message, so emptiness is judged before the scheme.
  const struct {
    std::string url;
    std::string cause;
  } refused[] = {
      {"", "expected a non-empty address"},
      {"file:///etc/passwd", "only mailto, tel, http and https addresses may be opened"},
      {"javascript:alert(1)", "only mailto, tel, http and https addresses may be opened"},
      {"/usr/bin/xterm", "only mailto, tel, http and https addresses may be opened"},
      {"velbrook://localhost/index.html", "only mailto, tel, http and https addresses may be opened"},
      {"https:///nohost", "expected a web address with a host"},
      {"mailto:", "expected an address after mailto:"},
      {"https://a.example/\nrm -rf", "an address must not contain control characters"},
  };
  for (const auto& r : refused) {
    auto result = parse_external_url(r.url);
    // ASSERT rather than EXPECT, so that error() is read only from a result that really failed.
    ASSERT_FALSE(result) << r.url;
    EXPECT_EQ(result.error(), r.cause) << r.url;
  }
}

// A name filter lists each extension as "*.ext", joined by spaces inside parentheses after the
// label. The lone "*" extension stays a bare "*".
TEST(DialogFilters, NameFilterAndDefaultExtension) {
  const DialogFilter excel{"Excel Files", {"xls", "xlsx"}};
  const DialogFilter json{"JSON Files", {"json"}};
  const DialogFilter all{"All Files", {"*"}};
  EXPECT_EQ(qt_name_filter(excel), "Excel Files (*.xls *.xlsx)");
  EXPECT_EQ(qt_name_filter(all), "All Files (*)");

  // A path with no extension gets the filter's extension appended with a dot.
  EXPECT_EQ(with_default_extension("/home/u/Velbrook-backup_20250131_090507", &json),
            "/home/u/Velbrook-backup_20250131_090507.json");
  // An existing extension is kept even when it differs from the filter's in name or case.
  EXPECT_EQ(with_default_extension("/home/u/book.XLSX", &json), "/home/u/book.XLSX");
  // An "All Files" filter and a null filter both leave the path unchanged.
  EXPECT_EQ(with_default_extension("/home/u/book", &all), "/home/u/book");
  EXPECT_EQ(with_default_extension("/home/u/book", nullptr), "/home/u/book");
}
