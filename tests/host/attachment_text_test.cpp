// The host's one reading of a phrase's text: message lines and attachment
// lines, and which attachments go as images.
#include "delivery/attachment_text.hpp"
#include "delivery/debug_text.hpp"

#include <gtest/gtest.h>

using namespace velbrook::host;

namespace {

// One row: a name that becomes the test's name, the input text, the message with the attachment
// lines taken out, and the attachment paths in order.
struct SplitCase {
  const char* name;
  std::string text;
  std::string message;
  std::vector<std::string> paths;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, SeparatesMessageAndAttachments) {
  const auto& c = GetParam();
  const SplitText split = split_text_and_files(c.text);
  EXPECT_EQ(split.text_content, c.message);
  EXPECT_EQ(split.file_paths, c.paths);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    testing::Values(SplitCase{"CrLfBlankLinesAndKeptBlanks",
                              "Hello\r\n\r\n  World  \r\nfile://C:\\a.png\r\n",
                              "Hello\n  World  ",
                              {"C:\\a.png"}},
                    SplitCase{"OnlyBlankLines", " \n\t\n\r\n", "", {}}, SplitCase{"Empty", "", "", {}},
                    SplitCase{"OnlyAttachments", "file://a.png\nfile://b.pdf", "", {"a.png", "b.pdf"}},
                    SplitCase{"TrimmedAttachmentLine", "  file://D:\\docs\\x.pdf  ", "", {"D:\\docs\\x.pdf"}},
                    SplitCase{"WordBeforePrefix", "see file://x.pdf", "see file://x.pdf", {}},
                    SplitCase{"CapitalPrefix", "FILE://x.pdf", "FILE://x.pdf", {}},
                    SplitCase{"PrefixAlone", "file://", "", {""}},
                    SplitCase{"AttachmentsAnywhere", "file://1\nA\nfile://2\nB\nfile://3", "A\nB", {"1", "2", "3"}},
                    SplitCase{"NoDecodingOfThePath", "file:///C:/My%20File.png", "", {"/C:/My%20File.png"}},
                    SplitCase{"UnicodeWhiteSpaceTrimmed", "\u3000file://a.png\u00a0\n\u2003\n", "", {"a.png"}},
                    SplitCase{"TrailingFeedOpensNoLine", "Hi\n", "Hi", {}},
                    SplitCase{"LoneCarriageReturnAtTheEndStays", "Hi\r", "Hi\r", {}},
                    // C0 A0 is an overlong form of a blank, which is no character at all.
                    SplitCase{"OverlongBlankBeforeThePrefixIsNoWhiteSpace",
                              "\xC0\xA0"
                              "file://a.png",
                              "\xC0\xA0"
                              "file://a.png",
                              {}},
                    SplitCase{"OverlongBlankAfterThePathStays", "file://a.png\xC0\xA0", "", {"a.png\xC0\xA0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A path and whether is_image_file must accept it.
struct ImageCase {
  std::string path;
  bool image;
};

class ImageFiles : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageFiles, ByExtensionIgnoringCase) {
  EXPECT_EQ(is_image_file(GetParam().path), GetParam().image) << GetParam().path;
}

// The rows show the rules. Case is ignored and only the last extension counts. A gif is not an
// image here. A name that is only ".png" has no extension, while "..png" does. A "/" or "\" after
// the dot means the dot belonged to a directory.
INSTANTIATE_TEST_SUITE_P(Table, ImageFiles,
                         testing::Values(ImageCase{"C:\\pics\\photo.JPG", true}, ImageCase{"a.jpeg", true},
                                         ImageCase{"a.Png", true}, ImageCase{"/x/photo.tar.bmp", true},
                                         ImageCase{"C:\\pics\\anim.gif", false}, ImageCase{".png", false},
                                         ImageCase{"C:\\x\\.png", false}, ImageCase{"photo.", false},
                                         ImageCase{"photo.png.txt", false}, ImageCase{"photo", false},
                                         ImageCase{"dir.png\\file", false}, ImageCase{"dir.png/file", false},
                                         ImageCase{"", false}, ImageCase{"..png", true}));

TEST(LowerExtension, FollowsTheFileNameRules) {
  // The extension is taken from the file name after the last separator, so the dot in the
  // directory "a.b" does not count. It comes back lowercased and without its dot.
  EXPECT_EQ(lower_extension("C:\\a.b\\Photo.SVG"), "svg");
  EXPECT_EQ(lower_extension("noext"), "");
  EXPECT_EQ(lower_extension(".hidden"), "");
  // Lowercasing reaches beyond ASCII: "Ä" becomes "ä".
  EXPECT_EQ(lower_extension("x.ÄPNG"), "äpng");
}

TEST(DebugList, QuotesAndEscapes) {
  EXPECT_EQ(debug_list({}), "[]");
  EXPECT_EQ(debug_list({"C:\\a.png", "say \"hi\"\n"}), R"(["C:\\a.png", "say \"hi\"\n"])");
  EXPECT_EQ(debug_list({std::string("\x1b", 1)}), R"(["\u{1b}"])");
}

}  // namespace
