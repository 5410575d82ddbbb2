// The updater's version comparison, manifest reading and minisign checks.
// The keys and signatures are made by the minisign program at test time.
#include "framework/plugins/updater/minisign.hpp"
#include "framework/plugins/updater/semver.hpp"
#include "framework/plugins/updater/update_manifest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace velbrook::framework::updater;
namespace fs = std::filesystem;

// Parses both versions and folds compare() to -1, 0 or 1. When either side fails to parse it
// returns 99, so a caller's EXPECT_EQ against -1, 0 or 1 fails as well as the EXPECT_TRUE above.
// For example, order("1.0", "1.0.0") gives 99.
int order(const char* a, const char* b) {
  const auto x = parse_semver(a), y = parse_semver(b);
  EXPECT_TRUE(x && y) << a << " / " << b;
  if (!x || !y) return 99;
  const int c = compare(*x, *y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Every adjacent pair is checked in both directions, so compare() has to be antisymmetric, not
// merely negative one way. The list covers several rules. Numeric identifiers compare as numbers
// (beta.2 < beta.11). A numeric identifier comes before an alphanumeric one (alpha.1 <
// alpha.beta). A shorter identifier list comes before a longer one with the same start (alpha <
// alpha.1). Any pre-release comes before its release. Core parts compare as numbers (1.9.0 <
// 1.10.0).
TEST(SemVer, OrdersByPrecedence) {
  // Each version precedes the next one.
  const char* ascending[] = {"0.9.9",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                             "1.0.0",      "1.0.1",        "1.9.0",         "1.10.0",
                             "2.0.0"};
  // With 13 entries this checks the 12 neighbouring pairs. Writing the bound as i + 1 < size keeps
  // the unsigned arithmetic from wrapping.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_EQ(order(ascending[i], ascending[i + 1]), -1) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(order(ascending[i + 1], ascending[i]), 1) << ascending[i + 1] << " > " << ascending[i];
  }
  // A leading "v" is accepted, and build metadata after "+" takes no part in precedence, so both
  // pairs compare equal.
  EXPECT_EQ(order("v1.0.0", "1.0.0"), 0);
  EXPECT_EQ(order("1.0.0+build.7", "1.0.0"), 0);
  // Refused inputs: too few or too many core parts, a leading zero in a core part or a numeric
  // pre-release identifier, an empty pre-release or build part after its separator, non-numeric
  // core parts, and the empty string.
  for (const char* bad : {"1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "a.b.c", "", "1.0.0+"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
}

// read_manifest reports three outcomes. A manifest that is sound but offers nothing is ok() with
// an empty optional, an offer is ok() with a value, and only a malformed manifest or a missing
// platform is an error.
TEST(UpdateManifest, OffersOnlyANewerVersionWithAPackageForThisPlatform) {
  const std::string target = "linux-x86_64";
  // Builds one manifest body in which only the version varies; it always carries a package for the
  // target platform.
  const auto manifest = [&](const std::string& version) {
    return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2025-01-31T09:05:07Z",
      "platforms":{"linux-x86_64":{"url":"https://dl.test/p.sh","signature":"c2ln"}}})";
  };
  // The same version, an older one, a pre-release of the current version and the "v"-prefixed
  // current version all have precedence no greater than "1.0.0", so none is offered.
  for (const char* same_or_older : {"1.0.0", "0.9.0", "1.0.0-rc.1", "v1.0.0"}) {
    auto none = read_manifest(manifest(same_or_older), "1.0.0", target);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_FALSE(none.value().has_value()) << same_or_older;
  }
  // 1.2.0 is newer than 1.0.0, so an update is offered. pub_date is read into `date`, and the url
  // comes from the target platform's entry.
  auto offered = read_manifest(manifest("1.2.0"), "1.0.0", target);
  ASSERT_TRUE(offered.ok() && offered.value());
  EXPECT_EQ(offered.value()->version, "1.2.0");
  EXPECT_EQ(offered.value()->date, "2025-01-31T09:05:07Z");
  EXPECT_EQ(offered.value()->notes, "Fixes");
  EXPECT_EQ(offered.value()->url, "https://dl.test/p.sh");

  // Each case pairs a manifest body with the exact error text it must produce.
  struct Bad {
    std::string body;
    std::string error;
  };
  // Each body is sound up to the one check it fails. Read together, the cases show the order of
  // the checks: a JSON object, then `version` present, then `version` a semantic version, then
  // `platforms` present, then a package for the target, then that package's url and signature. The
  // target's name appears in the last two messages.
  const Bad bad[] = {
      {"not json", "Invalid update manifest: not a JSON object"},
      {R"({"notes":"x"})", "Invalid update manifest: `version` is missing"},
      {R"({"version":"latest"})", "Invalid update manifest: `version` is not a semantic version"},
      {R"({"version":"2.0.0"})", "Invalid update manifest: `platforms` is missing"},
      {R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "The update manifest has no package for linux-x86_64"},
      {R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"u"}}})",
       "Invalid update manifest: the package for linux-x86_64 needs a `url` and a `signature`"},
  };
  for (const auto& b : bad) {
    auto result = read_manifest(b.body, "1.0.0", target);
    ASSERT_FALSE(result.ok()) << b.body;
    EXPECT_EQ(result.error(), b.error);
  }
}

// Reads the whole file in binary mode, so key and signature text reach the parsers byte for byte
// as minisign wrote them.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on.
void write_file(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

// For each test, SetUp makes two minisign key pairs, "a" and "b", plus a package file in a
// temporary directory; TearDown removes the directory. The tests need the minisign program on the
// PATH.
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps test processes that run at the same time out of
    // each other's files.
    dir_ = fs::temp_directory_path() / ("velbrook-minisign-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    for (const char* key : {"a", "b"}) {
      // -G generates a key pair, -W leaves the secret key without a password so signing needs no
      // input, and -f overwrites key files left by an earlier process with the same id. The
      // program's output is discarded.
      const auto cmd =
          "minisign -G -W -f -p " + (dir_ / key).string() + ".pub -s " + (dir_ / key).string() + ".key >/dev/null 2>&1";
      // A failed ASSERT in SetUp ends the test before its body runs, with the command shown.
      ASSERT_EQ(std::system(cmd.c_str()), 0) << "minisign is needed: " << cmd;
    }
    // The package is 100025 bytes, so verify() feeds it in 25 updates: 24 of 4096 bytes and a last
    // one of 1721. The verifier therefore has to work across chunk boundaries.
    package_ = std::string(100000, 'x') + "#!/bin/sh\necho installed\n";
    write_file(dir_ / "package", package_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The signature file text of `package` by key `key`; `legacy` signs the file itself.
  std::string sign(const char* key, bool legacy = false) {
    // Every call writes the same package.minisig, so each signature replaces the one before it.
    const auto sig = dir_ / "package.minisig";
    // -S signs, -l makes the legacy signature of the file's own bytes, and -t sets the trusted
    // comment, which the tamper check below rewrites.
    const auto cmd = std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + (dir_ / key).string() + ".key -m " +
                     (dir_ / "package").string() + " -x " + sig.string() + " -t 'velbrook test' >/dev/null 2>&1";
    // The method returns a string, so the result is checked with EXPECT rather than ASSERT.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return read_file(sig);
  }
  std::string public_key(const char* key) { return read_file(dir_ / (std::string(key) + ".pub")); }

  // Chains the steps in order: parse the public key, parse the signature, stream the data through
  // MinisignVerifier, then finish(). A parse error is returned unchanged, so the caller sees that
  // message instead of a verification error.
  velbrook::Result<void> verify(const std::string& key_text, const std::string& sig_text, const std::string& data) {
    auto key = parse_public_key(key_text);
    if (!key) return velbrook::fail(key.error());
    auto sig = parse_signature(sig_text);
    if (!sig) return velbrook::fail(sig.error());
    MinisignVerifier verifier(key.value(), sig.value());
    // std::string_view keeps each 4096-byte slice from being copied. substr on the last slice
    // returns only the bytes that remain.
    for (size_t at = 0; at < data.size(); at += 4096) verifier.update(std::string_view(data).substr(at, 4096));
    return verifier.finish();
  }

  // Standard Base64 with "=" padding. For example, "ab" is n = 0x616200, which gives the indices
  // 24, 22 and 8 and then padding, so the result is "YWI=".
  static std::string base64(const std::string& text) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Encodes each complete group of three bytes as four characters. The bound i + 2 < size
    // guarantees that all three bytes exist.
    for (; i + 2 < text.size(); i += 3) {
      const unsigned n = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
      for (int s : {18, 12, 6, 0}) out += alphabet[(n >> s) & 63];
    }
    // One leftover byte becomes two characters plus "==". Two leftover bytes become three
    // characters plus "=".
    if (i < text.size()) {
      unsigned n = (unsigned char)text[i] << 16;
      if (i + 1 < text.size()) n |= (unsigned char)text[i + 1] << 8;
      out += alphabet[(n >> 18) & 63];
      out += alphabet[(n >> 12) & 63];
      out += i + 1 < text.size() ? alphabet[(n >> 6) & 63] : '=';
      out += '=';
    }
    return out;
  }

  fs::path dir_;
  std::string package_;
};

TEST_F(Minisign, AcceptsOnlyTheUnchangedPackageSignedByTheConfiguredKey) {
  const auto key_a = public_key("a");
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
    const auto sig = sign("a", legacy);
    // As the settings and the manifest carry them (Base64 of the files), and as the files themselves.
    EXPECT_TRUE(verify(base64(key_a), base64(sig), package_).ok());
    EXPECT_TRUE(verify(key_a, sig, package_).ok());

    std::string changed = package_;
    // Flips the low bit of byte 50012, an 'x' in the padding, so a one-bit change must be refused
    // with the mismatch message.
    changed[changed.size() / 2] ^= 1;
    auto bad = verify(key_a, sig, changed);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "The update package's signature does not match the configured public key");
  }

  // The message is matched as a substring because it can carry more text than this leading phrase.
  auto other = verify(key_a, sign("b"), package_);
  ASSERT_FALSE(other.ok());
  EXPECT_NE(other.error().find("The update package is signed with another key"), std::string::npos) << other.error();

  // The trusted comment is covered by the global signature.
  auto sig = sign("a");
  const auto at = sig.find("trusted comment: velbrook test");
  ASSERT_NE(at, std::string::npos);
  // Both phrases are 30 characters long, so the rest of the signature file stays in place and only
  // the comment covered by the global signature changes; the error names the trusted comment.
  sig.replace(at, 30, "trusted comment: velbrook TEST");
  auto tampered = verify(key_a, sig, package_);
  ASSERT_FALSE(tampered.ok());
  EXPECT_EQ(tampered.error(), "The update signature's trusted comment does not match the configured public key");

  EXPECT_EQ(parse_signature("garbage").ok(), false);
  // A Base64 string whose content is not a minisign public key is refused with this exact text.
  EXPECT_EQ(parse_public_key("dW50cnVzdGVkIGNvbW1lbnQ6IHgKeHh4").error(),
            "Invalid updater public key: not a minisign public key");
}

// The key parses as given. Replacing one character of its key line with the byte 0xD6, which is
// outside the Base64 alphabet and has its high bit set, must make parsing fail.
TEST(MinisignKey, RefusesAKeyWithABytePastTheBase64Alphabet) {
  const std::string key =
      "untrusted comment: minisign public key 9E20E1384B4C8D34\n"
      "RWQ0jUxLOOEgnjNvhvITcPfGzJq2ZkSQJv/O0YVBLmmc1rvE2fuOPwbA\n";
  ASSERT_TRUE(parse_public_key(key).ok());
  std::string altered = key;
  altered[altered.find("RWQ") + 20] = '\xD6';
  EXPECT_FALSE(parse_public_key(altered).ok());
}

// The setting's Base64 form must parse, and key_id_text must render its key id as upper-case
// hexadecimal text.
TEST(MinisignKey, ReadsTheBuiltInKeySetting) {
  // The form of config/settings.json: Base64 of a minisign public-key file.
  auto key = parse_public_key(
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMzMxOTY5NjNGOUNCQ0Q3RQpSV1IremN2NVkya1pNMGlRenIrVnFlSERZVWx6R1"
      "BLWWtoaURXWTd3Y2JnVFhlaktkbnBRRUREcwo=");
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key_id_text(key.value().key_id), "33196963F9CBCD7E");
}

}  // namespace
