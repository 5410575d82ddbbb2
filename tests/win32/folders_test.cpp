#include "platform/folders.hpp"

#include <gtest/gtest.h>

using namespace velbrook::platform;

TEST(KnownFolders, ProgramFoldersEndWithTheIdentifierUnderTheKnownFolders) {
  const auto roaming = roaming_app_data_base();
  const auto local = local_app_data_base();
  ASSERT_TRUE(roaming && local);
  EXPECT_NE(*roaming, *local);
  EXPECT_EQ(*app_data_dir("tw.kestrune.velbrook"), *roaming / "tw.kestrune.velbrook");
  EXPECT_EQ(*log_dir("tw.kestrune.velbrook"), *local / "tw.kestrune.velbrook" / "logs");
  // Wine keeps the user's folders under the prefix's drive_c, as Windows does under the profile.
  EXPECT_NE(roaming->wstring().find(L"AppData"), std::wstring::npos);
  EXPECT_NE(local->wstring().find(L"Local"), std::wstring::npos);
}
