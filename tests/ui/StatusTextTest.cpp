/*
 * Checks the text helpers behind the status texts. They read tag values from a job document,
 * decode the task's entities, shorten the URL for display, and put these into RTF files read from
 * disk. Plain text rendered by platform::RtfText is used to check what a user would see after a
 * placeholder is replaced. Temporary files go to the system temp directory and are removed once
 * they are read. The installed RTF files are read from the source tree's data folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/framework/RtfText.h"
#include "ui/JobDocument.h"
#include "ui/StatusText.h"

namespace {

// GetTagValue returns the text between the first opening tag and the closing tag after it,
// unchanged and including any nested markup. The match is case-sensitive. An empty string means
// the tag is missing, unclosed or closed before it opens.
TEST(JobDocument, TagValues) {
  struct Case {
    const char* document;
    const char* tag;
    const char* value;
  } cases[] = {
      {"<job>20417</job><tsk>Find boots</tsk>", "job", "20417"},
      {"<job>1</job><job>2</job>", "job", "1"},  // the first of two
      {"<job></job>", "job", ""},
      {"<job>20417", "job", ""},               // no closing tag
      {"</job>20417<job>", "job", ""},         // closing tag first
      {"<Job>20417</Job>", "job", ""},         // case counts
      {"<url>http://a/</url><job>7</job>", "url", "http://a/"},
      {"<tsk><b>bold</b></tsk>", "tsk", "<b>bold</b>"},
      {"", "job", ""},
  };
  // On failure, the document is printed so the failing case can be found.
  for (const auto& c : cases) EXPECT_EQ(GetTagValue(c.document, c.tag), c.value) << c.document;
}

// The order of replacement shows in the results. "&amp;quot;" keeps its "&quot;" because &quot; is
// decoded before &amp; turns into "&". "&amp;lt;" ends as "<" because &lt; is decoded after &amp;.
// A doubled quote '' becomes one ', so '''' becomes ''.
TEST(JobDocument, TaskEntitiesInTheirOrder) {
  EXPECT_EQ(DecodeTaskEntities("&amp;quot;"), "&quot;");  // &quot; goes before &amp;
  EXPECT_EQ(DecodeTaskEntities("&amp;lt;"), "<");         // &lt; after it
  EXPECT_EQ(DecodeTaskEntities("don''t &quot;go&quot; &lt;here&gt;"), "don't \"go\" <here>");
  EXPECT_EQ(DecodeTaskEntities("''''"), "''");
  // The built-in test-mode job document has job 1372N, the URL about:blank, and a non-empty task.
  EXPECT_EQ(GetTagValue(TestModeJobDocument(), "job"), "1372N");
  EXPECT_EQ(GetTagValue(TestModeJobDocument(), "url"), "about:blank");
  EXPECT_FALSE(GetTagValue(TestModeJobDocument(), "tsk").empty());
}

// StripUrlForDisplay drops the scheme and a leading "//", removes every trailing slash ("boots//"
// becomes "boots"), and keeps the port, path and query.
TEST(StatusText, UrlForDisplay) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://www.shop.example/", "www.shop.example"},
      {"https://www.shop.example/boots//", "www.shop.example/boots"},
      {"//www.shop.example", "www.shop.example"},
      {"about:blank", "about:blank"},
      {"http://127.0.0.1:8080/JobReview.aspx?JobID=20417", "127.0.0.1:8080/JobReview.aspx?JobID=20417"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripUrlForDisplay(c.url), c.shown) << c.url;
  // Spaces, tabs, CR and LF are removed from both ends, so text made only of whitespace becomes
  // empty.
  EXPECT_EQ(TrimWhiteSpace(" \t\r\nFind boots \n"), "Find boots");
  EXPECT_EQ(TrimWhiteSpace(" \n"), "");
}

// Only the first %%task%% is replaced, so the second one still shows. Braces, a backslash and
// non-ASCII letters in the inserted text must come back unchanged in the plain text.
TEST(StatusText, PlaceholdersInRtfKeepNonAsciiText) {
  std::string rtf = R"({\rtf1\ansi{\fonttbl{\f0 Verdana;}}\pard Site: %%url%% Task: %%task%% again %%task%%\par})";
  EXPECT_TRUE(ReplaceFirstInRtf(rtf, "%%url%%", "www.shop.example/{x}\\y"));
  EXPECT_TRUE(ReplaceFirstInRtf(rtf, "%%task%%", "Kaufen Sie Wanderschuhe in Köln für 50 €"));
  // Returns false when the placeholder does not occur in the shown text.
  EXPECT_FALSE(ReplaceFirstInRtf(rtf, "%%missing%%", "x"));
  const std::string plain = platform::RtfText::ToPlainText(rtf);
  EXPECT_NE(plain.find("Site: www.shop.example/{x}\\y Task: Kaufen Sie Wanderschuhe in Köln für 50 € again %%task%%"),
            std::string::npos)
      << plain;
}

// ReadTextFile drops every CR and LF, so "{\rtf1\r\nMainText\n\par}\n" becomes
// "{\rtf1MainText\par}". A file that does not exist reads as an empty string. ReplaceAll replaces
// every occurrence, not just the first.
TEST(StatusText, FilesAreJoinedWithoutLineBreaksAndMissingOnesAreEmpty) {
  const auto file = std::filesystem::temp_directory_path() / "orvell-status-text.rtf";
  std::ofstream(file) << "{\\rtf1\r\nMainText\n\\par}\n";
  EXPECT_EQ(ReadTextFile(file.string()), "{\\rtf1MainText\\par}");
  std::filesystem::remove(file);
  EXPECT_EQ(ReadTextFile(file.string()), "");
  EXPECT_EQ(ReplaceAll("a MainText b MainText", "MainText", "\\line x"), "a \\line x b \\line x");
}

// MissingStatusTextFiles always names the missing files in one fixed order (MainText,
// MainTextSmall, Step1, AskForReview, UploadOffline, UploadNoProgress), whichever subset is
// present.
TEST(StatusText, MissingFilesAreNamedInTheirOrder) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvell-status-texts";
  struct Case {
    std::vector<const char*> present;
    std::vector<std::string> missing;
  } cases[] = {
      {{}, {"MainText.rtf", "MainTextSmall.rtf", "Step1.rtf", "AskForReview.rtf", "UploadOffline.rtf", "UploadNoProgress.rtf"}},
      {{"MainText.rtf", "Step1.rtf", "UploadOffline.rtf"}, {"MainTextSmall.rtf", "AskForReview.rtf", "UploadNoProgress.rtf"}},
      {{"MainText.rtf", "MainTextSmall.rtf", "Step1.rtf", "AskForReview.rtf", "UploadOffline.rtf", "UploadNoProgress.rtf"}, {}},
  };
  for (const auto& c : cases) {
    // The folder is recreated empty, so each case sees only the files it writes itself.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* name : c.present) std::ofstream(folder / name) << "{\\rtf1 x}";
    EXPECT_EQ(MissingStatusTextFiles(folder), c.missing) << c.present.size() << " present";
  }
  std::filesystem::remove_all(folder);
}

// Each RTF file installed in the source tree's data folder must be non-empty and hold its
// placeholders both in the raw RTF and in the text it shows.
TEST(StatusText, InstalledFilesShowTheirPlaceholders) {
  const std::filesystem::path data = std::filesystem::path(ORVELL_SOURCE_DIR) / "data";
  struct Case {
    const char* file;
    std::vector<const char*> placeholders;
  } cases[] = {
      {"MainText.rtf", {"MainText"}},     {"MainTextSmall.rtf", {"MainText"}},  {"Step1.rtf", {"%%url%%", "%%task%%"}},
      {"AskForReview.rtf", {"%%url%%"}}, {"UploadOffline.rtf", {}},           {"UploadNoProgress.rtf", {}},
  };
  for (const auto& c : cases) {
    const std::string rtf = ReadTextFile((data / c.file).string());
    ASSERT_FALSE(rtf.empty()) << c.file;
    const std::string plain = platform::RtfText::ToPlainText(rtf);
    for (const char* placeholder : c.placeholders) {
      EXPECT_NE(plain.find(placeholder), std::string::npos) << c.file << " " << placeholder;
      EXPECT_NE(rtf.find(placeholder), std::string::npos) << c.file << " " << placeholder;
    }
    // For files listed with no placeholders, the shown text must not contain "%%".
    EXPECT_EQ(plain.find("%%"), c.placeholders.empty() ? std::string::npos : plain.find("%%")) << c.file;
  }
}

}  // namespace

// The placeholder is found in what the document shows; the control words around it keep their
// meaning, whatever the inserted text begins with.
TEST(StatusText, PlaceholdersAreReplacedInTheShownTextNotInTheRawRtf) {
  struct Case {
    const char* rtf;
    const char* shown;
  };
  // If the RTF were replaced naively, "\b%%url%%" would turn into the control word "\bwww" and the
  // URL would disappear. The hidden group and the font table also contain %%url%%, but neither is
  // shown, so the occurrence that gets replaced is the one in the body text.
  const Case cases[] = {
      {R"({\rtf1\pard Site:\tab%%url%%\par Next line\par})", "Site:\twww.shop.example\nNext line"},
      {R"({\rtf1\pard\b%%url%%\b0\par})", "www.shop.example"},
      {R"({\rtf1{\*\hidden %%url%%}\pard Go to %%url%%.\par})", "Go to www.shop.example."},
      {R"({\rtf1{\fonttbl{\f0 %%url%%;}}\pard\fs16 %%url%%\par})", "www.shop.example"},
  };
  for (const auto& c : cases) {
    std::string rtf = c.rtf;
    // The message prints the source RTF, and the check below prints the changed one.
    EXPECT_TRUE(ReplaceFirstInRtf(rtf, "%%url%%", "www.shop.example")) << c.rtf;
    EXPECT_EQ(platform::RtfText::ToPlainText(rtf), c.shown) << rtf;
  }
}

// If the line ends were simply dropped, "\fs16\r\n16 pt" would join into the control word
// "\fs1616" plus " pt" and lose the shown "16". After joining, the control word must still be
// delimited.
TEST(StatusText, LineEndsThatDelimitControlWordsSurviveJoining) {
  const auto file = std::filesystem::temp_directory_path() / "orvell-status-step.rtf";
  std::ofstream(file) << "{\\rtf1\\pard\\fs16\r\n16 pt\\tab\r\n%%url%%\\par\r\nNext line\\par\r\n}\r\n";
  std::string rtf = ReadTextFile(file.string());
  std::filesystem::remove(file);
  ASSERT_TRUE(ReplaceFirstInRtf(rtf, "%%url%%", "www.shop.example"));
  EXPECT_EQ(platform::RtfText::ToPlainText(rtf), "16 pt\twww.shop.example\nNext line");
}
