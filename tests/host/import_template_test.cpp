// The XLSX import template: its layout read back from the file, the entries
// that are kept as found, and command 23's answers.
#include "dispatcher.hpp"
#include "files/import_template.hpp"

#include "framework/app.hpp"
#include "small_disk.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
namespace fs = std::filesystem;
using namespace velbrook;

namespace {

// Wraps test_files::fresh_dir with the fixed group "template", so each test here only passes the
// name of its own folder.
fs::path fresh_dir(const std::string& name) { return test_files::fresh_dir("template", name); }
using test_files::read_text;

// One member of the workbook's zip archive, read with unzip.
std::string zip_member(const fs::path& archive, const std::string& member) {
  // The command prints one archive member to standard output; the archive path and the member name
  // are each wrapped in single quotes so that a path with spaces reaches unzip as one argument.
  const std::string command = "unzip -p '" + archive.string() + "' '" + member + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  // When the process cannot be started, the member reads as an empty string, and the regex
  // searches of the callers then find nothing in it.
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  // Reads in 4096-byte chunks until fread returns 0 (end of output or error), appending exactly
  // `n` bytes each time, so bytes such as NUL are kept as they are.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  // The exit status from pclose is not looked at: a missing member or a failed unzip gives
  // whatever unzip printed to standard output.
  return out;
}

// Collects every non-overlapping match in order; each smatch refers into `text`, so the string
// passed in must outlive the returned vector, as the named strings of read_sheet do.
std::vector<std::smatch> all_matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::smatch> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    out.push_back(*it);
  return out;
}

std::string unescape_xml(std::string text) {
  // Handles only these four named entities, each replaced everywhere before the next one is looked
  // for; numeric entities and &apos; stay as written.
  for (auto [from, to] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}}) {
    // Each search starts again from the beginning after a replacement, so the loop stops only once
    // no occurrence of `from` remains.
    for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::strlen(from), to);
  }
  return text;
}

// The workbook as read back: cell texts and the font of each cell.
struct Font {
  // True when the font body holds the self-closing element <b/>.
  bool bold = false;
  // The text of <sz val="...">, such as "14"; empty when the font has no size element.
  std::string size;
  std::string colour;  // ARGB, empty for the default colour
  // The defaulted comparison compares all three fields, so a colour given in one font and absent
  // in the other makes them unequal.
  bool operator==(const Font&) const = default;
};

struct Sheet {
  // Holds only cells stored as shared strings, because read_sheet reads no other kind of cell.
  std::map<std::string, std::string> text;  // "A1" -> text
  std::map<std::string, Font> font;         // "A1" -> font
  std::map<int, std::string> row_height;    // row -> ht, custom heights only
  // The whole <cols> element, tags included, kept verbatim for an exact comparison; empty when the
  // sheet has none.
  std::string cols_xml;
};

// Resolves each cell in two steps: its shared-string index gives the text, and its style index
// leads through cellXfs to a fontId and from there to a Font.
Sheet read_sheet(const fs::path& file) {
  Sheet sheet;
  const std::string xml = zip_member(file, "xl/worksheets/sheet1.xml");
  const std::string shared = zip_member(file, "xl/sharedStrings.xml");
  const std::string styles = zip_member(file, "xl/styles.xml");

  std::vector<std::string> strings;
  // Only <si> items made of a single <t> element match; the lookup below depends on every item
  // having that form, so that a position in `strings` equals the shared-string index the cells
  // use.
  for (const auto& m : all_matches(shared, std::regex("<si><t[^>]*>([^<]*)</t></si>")))
    strings.push_back(unescape_xml(m[1]));

  // The pattern matches the whole document and keeps group 1, which leaves just the content
  // between <fonts ...> and </fonts>. If no such element exists, regex_replace returns the styles
  // unchanged.
  const std::string fonts_xml =
      std::regex_replace(styles, std::regex(R"([\s\S]*<fonts[^>]*>([\s\S]*?)</fonts>[\s\S]*)"), "$1");
  std::vector<Font> fonts;
  // Only <font> tags without attributes match; fonts are numbered by their order, which is the
  // fontId that cell formats refer to.
  for (const auto& m : all_matches(fonts_xml, std::regex("<font>([\\s\\S]*?)</font>"))) {
    const std::string body = m[1];
    Font font;
    font.bold = body.find("<b/>") != std::string::npos;
    std::smatch size, colour;
    // A font without <sz> keeps an empty size, and a font without <color rgb> keeps an empty
    // colour.
    if (std::regex_search(body, size, std::regex("<sz val=\"([^\"]+)\"/>"))) font.size = size[1];
    if (std::regex_search(body, colour, std::regex("<color rgb=\"([^\"]+)\"/>"))) font.colour = colour[1];
    fonts.push_back(font);
  }
  // Cutting out <cellXfs> first keeps the <xf> elements of <cellStyleXfs> out of the list, so the
  // list's index is the value of a cell's s attribute.
  const std::string xfs_xml =
      std::regex_replace(styles, std::regex(R"([\s\S]*<cellXfs[^>]*>([\s\S]*?)</cellXfs>[\s\S]*)"), "$1");
  std::vector<int> xf_font;
  for (const auto& m : all_matches(xfs_xml, std::regex("<xf [^>]*fontId=\"(\\d+)\"")))
    xf_font.push_back(std::stoi(m[1]));

  // Matches only cells of the form r, optional s, t="s", <v>; inline strings, numbers and formulas
  // are not read.
  for (const auto& m :
       all_matches(xml, std::regex("<c r=\"([A-Z]+\\d+)\"( s=\"(\\d+)\")? t=\"s\"><v>(\\d+)</v></c>"))) {
    const std::string cell = m[1];
    // at() throws std::out_of_range for an index with no matching <si>, and the exception fails
    // the test.
    sheet.text[cell] = strings.at(std::stoul(m[4]));
    // A cell without an s attribute uses format 0, as in SpreadsheetML.
    const int xf = m[3].matched ? std::stoi(m[3]) : 0;
    // Example: a cell with s="2", where the third <xf> has fontId="1", gets fonts[1].
    sheet.font[cell] = fonts.at(xf_font.at(xf));
  }
  // Records a row only when ht is followed directly by customHeight="1", so the attribute order
  // written by the generator matters here.
  for (const auto& m : all_matches(xml, std::regex("<row r=\"(\\d+)\"[^>]* ht=\"([^\"]+)\" customHeight=\"1\"")))
    sheet.row_height[std::stoi(m[1])] = m[2];
  std::smatch cols;
  // The lazy match stops at the first </cols>, and cols[0] holds the element including its tags.
  if (std::regex_search(xml, cols, std::regex("<cols>[\\s\\S]*?</cols>"))) sheet.cols_xml = cols[0];
  return sheet;
}

// Sample entries in column order A to D: category, group, title, text. Each array fills two data
// rows.
const std::string kWelcome[4] = {
    "业务咨询/Business Inquiry", "账号注册/Account Registration", "欢迎新用户/Welcome New Users",
    "欢迎加入我们！注册只需3步：1.输入邮箱 2.设置安全密码 3.完成邮箱验证。/Welcome to join us! Registration only takes 3 "
    "steps: 1. Enter your email 2. Set a secure password 3. Complete email verification."};
const std::string kSuggestion[4] = {
    "售后服务/After-sales Service", "投诉建议/Complaint & Suggestion", "产品功能建议/Product Function Suggestion",
    "感谢您的宝贵建议！我们已记录您的需求，将会在后续产品优化中参考评估。/Thank you for your valuable suggestion! We have "
    "recorded your needs and will refer to them during future product optimization."};
const std::string kMaintenance[4] = {
    "技术支持/Technical Support", "系统公告/System Announcement", "临时维护通知/Temporary Maintenance Notice",
    "紧急通知：系统正在紧急维护，预计需要1小时。维护期间服务不可用，请耐心等待。/Urgent Notice: The system is undergoing "
    "emergency maintenance, which is expected to take 1 hour. The service will be unavailable during this time. Please "
    "be patient."};

}  // namespace

TEST(ImportTemplate, AFreshTemplateHasTheSheetLayout) {
  const fs::path root = fresh_dir("fresh");
  // Neither directory level exists yet, so ensure_import_template must create all missing parents.
  const fs::path folder = root / "missing" / "parents";
  auto path = host::ensure_import_template(folder);
  ASSERT_TRUE(path.ok()) << path.error();
  // The file name carries the template's version "1.1".
  EXPECT_EQ(path.value(), folder / "import_template_1.1.xlsx");
  // Nothing but the template is left: the temporary file was moved into place.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // With the one expected entry, the order of the directory listing does not matter.
  EXPECT_EQ(names, std::vector<std::string>{"import_template_1.1.xlsx"});

  const std::string workbook = zip_member(path.value(), "xl/workbook.xml");
  // Counts the opening tags of sheet elements: the workbook must hold exactly one sheet.
  EXPECT_EQ(all_matches(workbook, std::regex("<sheet ")).size(), 1u);
  // The sheet's name is compared as this exact literal.
  EXPECT_NE(workbook.find("<sheet name=\"导入模板\""), std::string::npos) << workbook;

  const Sheet sheet = read_sheet(path.value());
  // Bold 14-point headings, regular 14-point data and bold 18-point notes in ARGB FFFF0000 (opaque
  // red). An empty colour stands for the default colour.
  const Font heading{true, "14", ""}, data{false, "14", ""}, note{true, "18", "FFFF0000"};
  const char* columns = "ABCD";
  std::map<std::string, std::string> expected_text;
  std::map<std::string, Font> expected_font;
  const std::string headings[4] = {"类别/Category", "分组/Group", "标题/Title", "文本/Text"};
  // Rows 2–7 take their entries from these arrays: rows 2 and 3 from kWelcome, 4 and 5 from
  // kSuggestion, 6 and 7 from kMaintenance.
  const std::string* samples[6] = {kWelcome, kWelcome, kSuggestion, kSuggestion, kMaintenance, kMaintenance};
  for (int col = 0; col < 4; ++col) {
    const std::string c(1, columns[col]);
    expected_text[c + "1"] = headings[col];
    expected_font[c + "1"] = heading;
    for (int row = 0; row < 6; ++row) {
      // Example: col 2 and row 0 give cell "C2", expected to hold kWelcome[2].
      expected_text[c + std::to_string(row + 2)] = samples[row][col];
      expected_font[c + std::to_string(row + 2)] = data;
    }
  }
  // The two notes occupy column A only, in rows 8 and 9, below the six sample rows.
  expected_text["A8"] =
      "（为方便不同语言使用者理解，此示例文档采用中英双语展示，在实际创建并导入文档时，按您所需填写内容即可）";
  expected_text["A9"] =
      "（To facilitate understanding by users of different languages, this sample document is presented in both "
      "Chinese and English. When actually creating and importing the document, you can fill in the content as you "
      "need.）";
  expected_font["A8"] = expected_font["A9"] = note;
  // The whole maps are compared, so any extra shared-string cell outside A1:D7, A8 and A9 fails
  // here.
  EXPECT_EQ(sheet.text, expected_text);
  for (const auto& [cell, font] : expected_font) {
    // Asserted first so that the at() lookup below cannot throw on a missing cell.
    ASSERT_EQ(sheet.font.count(cell), 1u) << cell;
    const Font& got = sheet.font.at(cell);
    EXPECT_TRUE(got == font) << cell << ": bold " << got.bold << " size " << got.size << " colour " << got.colour;
  }

  // Rows 1–7 are 30 points high and the two note rows 35.25. A custom height on any other row
  // would make the maps differ.
  const std::map<int, std::string> heights = {{1, "30"}, {2, "30"}, {3, "30"},    {4, "30"},   {5, "30"},
                                              {6, "30"}, {7, "30"}, {8, "35.25"}, {9, "35.25"}};
  EXPECT_EQ(sheet.row_height, heights);
  // Columns A–C are narrow and D and E are wide; column E has a width although no cell in it holds
  // text.
  const std::string narrow = "width=\"30.7109375\" customWidth=\"1\"";
  const std::string wide = "width=\"80.7109375\" customWidth=\"1\"";
  // Compared as exact XML, so attribute order and the absence of other column attributes are part
  // of the expectation.
  EXPECT_EQ(sheet.cols_xml, "<cols><col min=\"1\" max=\"1\" " + narrow + "/><col min=\"2\" max=\"2\" " + narrow +
                                "/><col min=\"3\" max=\"3\" " + narrow + "/><col min=\"4\" max=\"4\" " + wide +
                                "/><col min=\"5\" max=\"5\" " + wide + "/></cols>");
}

TEST(ImportTemplate, AnExistingEntryOfThatNameIsAnsweredUnchanged) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path&)> check;
  };
  // Three kinds of entry already at the template's name: a file with the user's text, an empty
  // file, and a directory that has a child.
  const std::vector<Case> cases = {
      {"an edited file", [](const fs::path& p) { std::ofstream(p) << "edited by the user"; },
       [](const fs::path& p) { EXPECT_EQ(read_text(p), "edited by the user"); }},
      {"an empty file", [](const fs::path& p) { std::ofstream{p}; },
       [](const fs::path& p) { EXPECT_EQ(fs::file_size(p), 0u); }},
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); },
       [](const fs::path& p) {
         EXPECT_TRUE(fs::is_directory(p / "inside"));
         // The directory still has exactly its one child, so nothing was written into it.
         EXPECT_EQ(std::distance(fs::directory_iterator(p), fs::directory_iterator()), 1);
       }},
  };
  for (const auto& c : cases) {
    const fs::path folder = fresh_dir("existing");
    const fs::path target = folder / "import_template_1.1.xlsx";
    // Creates the entry at the exact template name before the call, so the call finds it present.
    c.make(target);
    auto path = host::ensure_import_template(folder);
    // Even a directory at that name counts as present: the call succeeds and answers the path.
    ASSERT_TRUE(path.ok()) << c.what << ": " << path.error();
    EXPECT_EQ(path.value(), target) << c.what;
    c.check(target);
    // No temporary file or second entry is left in the folder next to the kept one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.what;
  }
}

TEST(ImportTemplate, AnUncreatableFolderIsReported) {
  const fs::path root = fresh_dir("uncreatable");
  // A regular file stands where a directory of the requested path would have to be.
  std::ofstream(root / "plain-file") << "x";
  auto path = host::ensure_import_template(root / "plain-file" / "sub");
  ASSERT_FALSE(path.ok());
  // The message is a fixed prefix followed by the system's text for ENOTDIR.
  EXPECT_EQ(path.error(), "Failed to create app data directory: Not a directory");
}

// Command 23 through the dispatcher, as a page calls it.
class TemplateCommand : public ::testing::Test {
 protected:
  // The identifier becomes the folder name under XDG_CONFIG_HOME. The variable's prior value is
  // saved so TearDown can restore it.
  void SetUp() override {
    framework::AppContext context;
    context.identifier = "tw.kestrune.velbrook";
    app_ = std::make_unique<framework::App>(std::move(context), plugins_);
    // An unset variable is saved as the empty string.
    saved_config_home_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  }
  // When the variable was unset before, it is left set to the empty string rather than removed.
  void TearDown() override { ::setenv("XDG_CONFIG_HOME", saved_config_home_.c_str(), 1); }

  // Sends command get_import_template_path with empty arguments. On success the answer holds the
  // whole JSON payload (here a path string); on refusal it holds the payload's message, and code_
  // gets its code.
  std::pair<bool, nlohmann::json> call() {
    // Stays "no answer" if the reply is never invoked.
    std::pair<bool, nlohmann::json> answer{false, "no answer"};
    framework::Invocation inv;
    inv.name = "get_import_template_path";
    inv.args = nlohmann::json::object();
    inv.reply = framework::Reply([&](bool ok, const std::string& text) {
      // parse throws on text that is not JSON, which fails the test.
      const auto payload = nlohmann::json::parse(text);
      answer = {ok, ok ? payload : payload.at("message")};  // a refusal's message
      // Cleared on success, so a code from an earlier refusal does not carry over to this call.
      code_ = ok ? "" : payload.at("code").get<std::string>();
    });
    // The test expects dispatch_command to report that it took this command.
    EXPECT_TRUE(host::dispatch_command(*app_, inv));
    return answer;  // answered at once, on this thread
  }

  // Declared before app_, so it is constructed first and destroyed after app_, which is built with
  // it in SetUp.
  framework::PluginRegistry plugins_;
  std::unique_ptr<framework::App> app_;
  std::string saved_config_home_;
  std::string code_;  // the last refusal's code
};

TEST_F(TemplateCommand, AnswersThePathAndWritesAMissingTemplate) {
  const fs::path config = fresh_dir("command");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // The answer is XDG_CONFIG_HOME, then the identifier folder, then the template's file name.
  const fs::path expected = config / "tw.kestrune.velbrook" / "import_template_1.1.xlsx";
  auto [ok, value] = call();
  ASSERT_TRUE(ok) << value;
  // The JSON value is compared with the path as a JSON string.
  EXPECT_EQ(value, expected.string());
  EXPECT_TRUE(fs::is_regular_file(expected));

  // Deleted while the program runs: the next call writes it again.
  fs::remove(expected);
  // std::tie rebinds the two structured bindings to the second answer.
  std::tie(ok, value) = call();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(fs::is_regular_file(expected));
}

TEST_F(TemplateCommand, AnUncreatableFolderGivesTheChainedError) {
  const fs::path root = fresh_dir("command-fail");
  std::ofstream(root / "plain-file") << "x";
  ::setenv("XDG_CONFIG_HOME", (root / "plain-file").c_str(), 1);
  auto [ok, value] = call();
  EXPECT_FALSE(ok);
  // The command's prefix is chained onto ensure_import_template's own message.
  EXPECT_EQ(value, "Failed to ensure template exists: Failed to create app data directory: Not a directory");
  // "failed" is the general refusal code, as opposed to "disk_full" in the next test.
  EXPECT_EQ(code_, "failed");
  // No identifier folder was made, since its parent is a regular file.
  EXPECT_FALSE(fs::exists(root / "plain-file" / "tw.kestrune.velbrook"));
}

// The template's copy on a full disk is refused with the code disk_full, its
// text naming the file and the system's cause; nothing is left behind, and
// with room again the same call writes it.
TEST_F(TemplateCommand, AFullDiskIsRefusedAsDiskFull) {
  // A non-empty refusal means no small file system could be set up on this machine, so the test is
  // skipped rather than failed.
  const test_files::SmallDisk disk("template");
  if (!disk.refusal().empty()) GTEST_SKIP() << "no 64 KiB file system: " << disk.refusal();
  ::setenv("XDG_CONFIG_HOME", disk.dir().c_str(), 1);
  const fs::path folder = disk.dir() / "tw.kestrune.velbrook";
  // The identifier folder exists before the disk is filled, so the only write that can fail is the
  // template's copy.
  fs::create_directories(folder);
  // Takes up the free space; removing "filler" below gives it back.
  disk.fill();

  auto [ok, value] = call();
  ASSERT_FALSE(ok);
  EXPECT_EQ(code_, "disk_full");
  // The copy is written under a temporary name first.
  const fs::path temporary = folder / (".import_template_1.1.xlsx." + std::to_string(::getpid()) + ".tmp");
  EXPECT_EQ(value, "Failed to ensure template exists: Failed to write file " + temporary.string() +
                       ": No space left on device");
  // The temporary file that could not be written is gone as well.
  EXPECT_TRUE(fs::is_empty(folder));

  // With the filler removed there is room again, and the same call must succeed.
  fs::remove(disk.dir() / "filler");
  std::tie(ok, value) = call();
  ASSERT_TRUE(ok) << value;
  EXPECT_TRUE(fs::is_regular_file(folder / "import_template_1.1.xlsx"));
}

TEST_F(TemplateCommand, PathBytesThatAreNotUtf8BecomeReplacementCharacters) {
  // 0xE9 on its own is not a valid UTF-8 sequence.
  const fs::path config = fresh_dir("command-bytes") / "caf\xE9";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  auto [ok, value] = call();
  ASSERT_TRUE(ok) << value;
  // In the answer the byte is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(value,
            (config.parent_path() / "caf\xEF\xBF\xBD" / "tw.kestrune.velbrook" / "import_template_1.1.xlsx").string());
  // On disk the file sits under the raw bytes; only the reported text differs.
  EXPECT_TRUE(fs::is_regular_file(config / "tw.kestrune.velbrook" / "import_template_1.1.xlsx"));
}
