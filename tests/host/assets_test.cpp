// The embedded asset table and the lookup rules of the custom scheme.
#include "framework/assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

using namespace velbrook::framework;
namespace fs = std::filesystem;

// The web build's output directory, fixed by the build as VELBROOK_DIST_DIR. Every expected byte
// string is read from here, so the embedded table and this directory must come from the same build
// for the comparisons to hold.
const fs::path kDist = VELBROOK_DIST_DIR;

// Reads the whole file in binary mode, so no newline translation changes the bytes. A file that
// cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first file under dist/assets with `extension`, as a table key.
std::string first_asset_with(const std::string& extension) {
  // Scans only the top level of dist/assets, in the directory's own order, so which match counts
  // as first is not fixed. With no match the key is empty, and the caller asserts against that.
  for (const auto& entry : fs::directory_iterator(kDist / "assets"))
    if (entry.path().extension() == extension) return "/assets/" + entry.path().filename().string();
  return {};
}

// One row of the lookup table: the request as sent, the key of the entry that must answer it, and
// the MIME type that entry must carry.
struct LookupCase {
  const char* request;
  const char* key;  // the entry that answers
  const char* mime;
};

TEST(AssetLookup, FollowsTheFallbackRules) {
  // The rows cover each fallback. The leading "/" is optional, a trailing "/" is dropped and a
  // missing ".html" is added, so "/toolbar/" reaches "/toolbar.html". Anything still unmatched,
  // including a name that differs only in case such as "/Index.html", answers with "/index.html".
  const LookupCase cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index.html/", "/index.html", "text/html"},
      {"/toolbar", "/toolbar.html", "text/html"},
      {"/toolbar/", "/toolbar.html", "text/html"},
      {"/toolbar.html", "/toolbar.html", "text/html"},
      {"/translation", "/translation.html", "text/html"},
      {"toolbar", "/toolbar.html", "text/html"},
      // anything missing answers with the main page
      {"/assets/x.js", "/index.html", "text/html"},
      {"/assets/", "/index.html", "text/html"},
      {"/nope/deeper/page", "/index.html", "text/html"},
      {"/Index.html", "/index.html", "text/html"},
  };
  const std::string main_page = read_file(kDist / "index.html");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("request \"") + c.request + "\"");
    const auto served = serve_asset(c.request);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->key, c.key);
    EXPECT_EQ(served->mime, c.mime);
    // The key without its leading "/" is the path under dist; for example "/toolbar.html" is
    // compared with dist/toolbar.html.
    EXPECT_EQ(served->bytes, read_file(kDist / std::string(c.key).substr(1)));
  }
  // Shows that the fallback page is the app's real entry page, with its element of id "app", and
  // not some other file.
  EXPECT_NE(main_page.find("id=\"app\""), std::string::npos);
}

TEST(AssetLookup, ScriptsAndStyleSheetsCarryTheirTypes) {
  const std::string script = first_asset_with(".js");
  const std::string style = first_asset_with(".css");
  ASSERT_FALSE(script.empty());
  ASSERT_FALSE(style.empty());
  EXPECT_EQ(serve_asset(script)->mime, "text/javascript");
  EXPECT_EQ(serve_asset(style)->mime, "text/css");
  // mime_type_for is checked directly for types that dist may not contain. A name without an
  // extension gets the generic binary type.
  EXPECT_EQ(mime_type_for("/assets/a.svg"), "image/svg+xml");
  EXPECT_EQ(mime_type_for("/assets/no-extension"), "application/octet-stream");
}

TEST(AssetTable, HoldsEveryFileOfDistByteForByte) {
  std::set<std::string> on_disk;
  // Keys are "/" plus the generic relative path, so a nested file such as dist/assets/a.js becomes
  // "/assets/a.js" on every platform.
  for (const auto& entry : fs::recursive_directory_iterator(kDist))
    if (entry.is_regular_file()) on_disk.insert("/" + fs::relative(entry.path(), kDist).generic_string());

  std::set<std::string> in_table;
  for (const auto& asset : embedded_assets()) in_table.insert(std::string(asset.key));
  // Comparing sets catches both stale entries and files added by a newer web build.
  EXPECT_EQ(in_table, on_disk) << "rebuild the host after the web build";

  for (const auto& key : on_disk) {
    SCOPED_TRACE(key);
    const auto served = serve_asset(key);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->key, key);
    const std::string expected = read_file(kDist / key.substr(1));
    // The sizes are compared first, and the bytes through EXPECT_TRUE, so that a mismatch does not
    // print whole asset contents.
    ASSERT_EQ(served->bytes.size(), expected.size());
    EXPECT_TRUE(served->bytes == expected);
  }
}

// A perfect hash sends any string to some slot, so find_embedded_asset must also compare the
// stored key. The near misses below (no leading "/", one extra byte, one byte fewer) would land in
// real slots if it did not.
TEST(AssetTable, PerfectHashNeverAnswersForAnotherKey) {
  for (const auto& asset : embedded_assets()) {
    const std::string key(asset.key);
    SCOPED_TRACE(key);
    // The result must point at this very table entry, not at a copy.
    ASSERT_EQ(find_embedded_asset(key), &asset);
    EXPECT_EQ(find_embedded_asset(key.substr(1)), nullptr);  // without the leading "/"
    EXPECT_EQ(find_embedded_asset(key + "x"), nullptr);
    EXPECT_EQ(find_embedded_asset(key.substr(0, key.size() - 1)), nullptr);
  }
  // An empty key and a bare "/" have no entry here; the fallback to the main page belongs to
  // serve_asset, not to this lookup.
  EXPECT_EQ(find_embedded_asset(""), nullptr);
  EXPECT_EQ(find_embedded_asset("/"), nullptr);
}

}  // namespace
