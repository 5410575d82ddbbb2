// The single-instance hand-over message and the per-profile socket path.
#include "framework/plugins/single_instance_plugin.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velbrook::framework;

TEST(SingleInstanceMessage, RoundTripsArgumentsAndFolder) {
  // The arguments hold spaces, non-ASCII letters, a quote and a backslash, so the encoding must
  // escape them and decode them back unchanged.
  const SecondStart start{{"/opt/velbrook", "--flag1", "--flag2", "with space", "üñï\"\\"}, "/home/u/some dir"};
  const QByteArray line = encode_second_start(start);
  ASSERT_TRUE(line.endsWith('\n'));
  EXPECT_EQ(line.count('\n'), 1);  // one line, whatever the arguments hold
  // The newline ends the message on the socket; chopped(1) removes it, since decoding takes the
  // line without it.
  const auto decoded = decode_second_start(line.chopped(1));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->args, start.args);
  EXPECT_EQ(decoded->cwd, start.cwd);
}

TEST(SingleInstanceMessage, MalformedMessagesAreRefused) {
  // Each is refused: empty, not JSON, not an object, a key missing, or a key of the wrong type.
  for (const char* line : {"", "not json", "[]", R"({"args":[]})", R"({"cwd":"/"})", R"({"args":"x","cwd":"/"})",
                           R"({"args":[1],"cwd":"/"})", R"({"args":[],"cwd":5})"})
    EXPECT_FALSE(decode_second_start(QByteArray(line)).has_value()) << line;
}

TEST(SingleInstanceSocket, OnePathPerProfileInTheRuntimeFolder) {
  ::setenv("XDG_RUNTIME_DIR", "/run/user/test", 1);
  ::setenv("XDG_CONFIG_HOME", "/home/a/.config", 1);
  // The path is built from the runtime folder and the identifier, plus a part that changes with
  // the config folder.
  const std::string a = single_instance_socket_path("tw.kestrune.velbrook");
  EXPECT_EQ(a, single_instance_socket_path("tw.kestrune.velbrook"));
  EXPECT_EQ(a.rfind("/run/user/test/tw.kestrune.velbrook-", 0), 0u) << a;
  EXPECT_LT(a.size(), 100u);  // fits a local socket address
  ::setenv("XDG_CONFIG_HOME", "/home/b/.config", 1);
  EXPECT_NE(a, single_instance_socket_path("tw.kestrune.velbrook"));
}
