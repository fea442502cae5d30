// The classes view on a Linux desktop: desktop entries' Exec lines as command lines, and the
// desktop's defaults found in private XDG folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/system/Process.h"
#include "platform/system/xdg/DesktopEntry.h"
#include "platform/system/xdg/XdgClassesRoot.h"

namespace {

namespace fs = std::filesystem;
using platform::DesktopEntry;
using platform::XdgApplications;
using platform::XdgClassesRoot;

// %U, %u, %F and %f become a quoted "%1", and only the first of them is kept. %i becomes "--icon"
// plus the Icon value, %c the quoted Name, %k the entry's path, and %% a single %. %d and %m
// vanish. An unclosed quote, or a quote in the middle of an argument, is refused.
TEST(DesktopEntry, ExecLinesBecomeCommandLinesWithThePlaceOfTheAddress) {
  struct Case {
    const char* exec;
    const char* line;  // "" when the Exec line is refused
  } cases[] = {
      {"chromium %U", R"(chromium "%1")"},
      {"/usr/bin/browser --new-window %u", R"(/usr/bin/browser --new-window "%1")"},
      {R"(chromium "--host-resolver-rules=MAP a.example 127.0.0.1:80,MAP b.example 127.0.0.1:81" %U)",
       R"(chromium "--host-resolver-rules=MAP a.example 127.0.0.1:80,MAP b.example 127.0.0.1:81" "%1")"},
      {R"(app "say \"hi\"" "a\\b" %f %F)", R"(app "say \"hi\"" a\b "%1")"},  // one place only
      {"app --icon-name %i --title %c %% %k", "app --icon-name --icon boots --title \"Boot Shop\" % /apps/shop.desktop"},
      {"app --open=%u", "app --open=%1"},
      {"app --no-document %d %m", "app --no-document"},  // deprecated codes vanish
      {"app\\s--spaced", "app --spaced"},                  // the \s escape of string values
      {R"(app "unclosed %U)", ""},
      {R"(app x"y" %U)", ""},
  };
  for (const auto& c : cases) {
    // Name and Icon supply %c and %i, and the path passed to Parse supplies %k.
    const std::string text = std::string("[Desktop Entry]\nName=Boot Shop\nIcon=boots\nExec=") + c.exec + "\n";
    const auto entry = DesktopEntry::Parse(text, "/apps/shop.desktop");
    // Entries parse even when their Exec line is refused. The refusal shows only as an empty
    // command line.
    ASSERT_TRUE(entry) << c.exec;
    EXPECT_EQ(entry->CommandLine(), c.line) << c.exec;
  }
}

TEST(DesktopEntry, CommandLinesSplitBackIntoTheSameArguments) {
  const std::vector<std::vector<std::string>> cases{
      {"/usr/bin/app", "--flag=a b", "say \"hi\"", R"(C:\dir\)", R"(a\\"b)", "", "%1"},
      {"plain", "words", "only"},
  };
  // Arguments with spaces, quotes, trailing backslashes, an empty string or "%1" must survive a
  // join followed by a split.
  for (const auto& arguments : cases) EXPECT_EQ(platform::SplitCommandLine(platform::JoinCommandLine(arguments)), arguments);
}

TEST(DesktopEntry, EntriesWithoutExecOrHiddenAreNotApplications) {
  // No Exec key, the wrong group, or Hidden=true each make Parse return no entry.
  for (const char* text : {"[Desktop Entry]\nName=x\n", "[Other]\nExec=x\n",
                           "[Desktop Entry]\nExec=x %U\nHidden=true\n"})
    EXPECT_FALSE(DesktopEntry::Parse(text, "x.desktop")) << text;
  // The comment line is skipped, Name[de] loses to Name, and the Exec of the Desktop Action group
  // does not replace the main group's.
  const auto entry = DesktopEntry::Parse("# c\n[Desktop Entry]\nName[de]=Stiefel\nName=Boots\nExec=b %U\n[Desktop Action New]\nExec=other\n", "b.desktop");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name(), "Boots");
  EXPECT_EQ(entry->CommandLine(), R"(b "%1")");
}

// Each test gets a random temporary folder split into config home, config dirs, data home and data
// dirs. "shopdesk" names the current desktop, whose shopdesk-mimeapps.list is read first, and
// mime.types maps extensions to types.
class XdgDefaults : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device random;
    m_dir = fs::temp_directory_path() / ("orvell-xdg-" + std::to_string(random()));
    m_folders.configHome = m_dir / "config";
    m_folders.configDirs = {m_dir / "etc"};
    m_folders.dataHome = m_dir / "data";
    m_folders.dataDirs = {m_dir / "share"};
    m_folders.desktops = {"shopdesk"};
    write("mime.types", "text/html\thtml htm\napplication/pdf pdf\n");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  void write(const fs::path& path, const std::string& text) {
    fs::create_directories((m_dir / path).parent_path());
    std::ofstream(m_dir / path) << text;
  }
  void entry(const fs::path& path, const std::string& exec) {
    // The entry's Name is the file's stem.
    write(path, "[Desktop Entry]\nType=Application\nName=" + path.stem().string() + "\nExec=" + exec + "\n");
  }
  // A fresh view for every query, so each check sees the files written up to that point.
  XdgClassesRoot view() const { return XdgClassesRoot(m_folders, m_dir / "mime.types"); }

  fs::path m_dir;
  XdgApplications::Folders m_folders;
};

TEST_F(XdgDefaults, TheBrowserIsTheFirstInstalledDefaultInTheDesktopsOrder) {
  entry("share/applications/system-browser.desktop", "system-browser %u");
  entry("data/applications/mine.desktop", "/opt/mine/browser --private %U");
  entry("share/applications/vendor/deep.desktop", "deep %U");
  write("share/applications/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=system-browser.desktop\n");
  // Only the system list exists here. Key lookups ignore case, as "HTTP" and "http\SHELL" show.
  EXPECT_EQ(view().Query("HTTP\\shell\\open\\command", ""), "system-browser \"%1\"");

  // The user's list comes first; an entry that is not installed is passed over.
  write("config/mimeapps.list",
        "[Added Associations]\nx-scheme-handler/http=deep.desktop;\n"
        "[Default Applications]\nx-scheme-handler/http=gone.desktop;mine.desktop;\n");
  // The user's config-home list wins. Added Associations do not count as defaults, and
  // gone.desktop is skipped because no such entry exists.
  EXPECT_EQ(view().Query("http\\SHELL\\open\\command", ""), "/opt/mine/browser --private \"%1\"");
  EXPECT_EQ(view().DefaultBrowser(), "mine.desktop");

  // The current desktop's own list comes before the general one; "vendor-name" ids find subfolders.
  write("config/shopdesk-mimeapps.list", "[Default Applications]\nx-scheme-handler/http=vendor-deep.desktop\n");
  // "vendor-deep.desktop" resolves to share/applications/vendor/deep.desktop.
  EXPECT_EQ(view().Query("HTTP\\shell\\open\\command", ""), "deep \"%1\"");

  // https has its own default, else the http one's fallback through text/html.
  EXPECT_FALSE(view().Query("HTTPS\\shell\\open\\command", ""));
  write("etc/mimeapps.list", "[Default Applications]\ntext/html=system-browser.desktop\n");
  EXPECT_EQ(view().Query("HTTPS\\shell\\open\\command", ""), "system-browser \"%1\"");
}

TEST_F(XdgDefaults, KeysExtensionHandlersAndWhatThisDesktopDoesNotHave) {
  EXPECT_FALSE(view().KeyExists("HTTP"));  // no browser set at all
  EXPECT_FALSE(view().Query("HTTP\\shell\\open\\command", ""));

  entry("share/applications/Reader.desktop", "reader %f");
  entry("share/applications/browser.desktop", "browser %U");
  // A mimeapps.list inside the data home's applications folder is read too.
  write("data/applications/mimeapps.list",
        "[Default Applications]\ntext/html=browser.desktop\napplication/pdf=Reader.desktop\n");
  // Existing keys are the HTTP chain, extensions whose type has a default (case ignored), and
  // desktop ids with their open command.
  for (const char* key : {"HTTP", "http\\shell", "HTTP\\shell\\open", "HTTP\\shell\\open\\command", ".pdf", ".HTML",
                          "Reader.desktop\\shell\\open\\command", "Reader.desktop"})
    EXPECT_TRUE(view().KeyExists(key)) << key;
  // .swf has no default handler, .zzz is unknown to mime.types, and CLSID keys are not provided.
  for (const char* key : {".swf", ".zzz", "CLSID", "Reader.desktop\\CLSID", "HTTP\\other"})
    EXPECT_FALSE(view().KeyExists(key)) << key;

  // An extension's default value is its handler's desktop id. .htm reaches text/html through
  // mime.types.
  EXPECT_EQ(view().Query(".pdf", ""), "Reader.desktop");
  EXPECT_EQ(view().Query(".htm", ""), "browser.desktop");
  EXPECT_EQ(view().Query("Reader.desktop\\shell\\open\\command", ""), "reader \"%1\"");
  EXPECT_FALSE(view().Query(".pdf", "Content Type"));  // only default values are held
}

}  // namespace
