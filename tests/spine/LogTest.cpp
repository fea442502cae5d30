#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "logging/CFileLogAppender.h"
#include "logging/DataFolder.h"
#include "logging/Log.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("orvell-log-" + std::to_string(std::rand()) + "-" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file appender that joins the logger for the life of a test.
struct LoggedFile {
  CFileLogAppender appender;
  LoggedFile(const std::string& layout, const fs::path& file) : appender(layout, file.string()) {
    AddAppender(&appender);
  }
  ~LoggedFile() { RemoveAppender(&appender); }
};

TEST(Log, FileLineLayoutAndLevels) {
  TempDir dir;
  const fs::path file = dir.path / "brindle.log";
  {
    LoggedFile log("%d-%t|%e| %m", file);
    Log(LOG_DEBUG, "dropped");
    Log(LOG_INFO, "COrvellApp::InitInstance: Program Version: 1,8,0,206");
    Log(LOG_WARNING, "COrvellApp::COrvellApp");
    Log(250, "odd level");
    Log(LOG_ERROR, "e");
    Log(LOG_FATAL, "f");
    Log(LOG_INFO, "codes %d %t %e %s %m stay as they are");
    Log(LOG_INFO, "two\nlines");
  }
  const auto lines = ReadLines(file);
  const std::vector<std::string> messages{
      "info   | COrvellApp::InitInstance: Program Version: 1,8,0,206",
      "warning| COrvellApp::COrvellApp",
      "unknown| odd level",
      "error  | e",
      "fatal  | f",
      "info   | codes %d %t %e %s %m stay as they are",
      "info   | two",
      "lines",
  };
  ASSERT_EQ(lines.size(), messages.size());
  const std::regex stamp(R"(^(0[1-9]|1[0-2])([0-2]\d|3[01])\d{4}-([01]\d|2[0-3])[0-5]\d[0-5]\d\|)");
  for (size_t i = 0; i < messages.size(); ++i) {
    if (i == 7) {
      EXPECT_EQ(lines[i], messages[i]);  // a message's own line feed continues on the next line
      continue;
    }
    ASSERT_TRUE(std::regex_search(lines[i], stamp)) << lines[i];
    EXPECT_EQ(lines[i].substr(16), messages[i]);
  }
}

TEST(Log, PasswordsAreMaskedAndTheFileIsTheOwnersOnly) {
  struct Case {
    std::string message;
    std::string logged;
  } cases[] = {
      {"upload: remotepath=ftp://uploader:s3cr:et@127.0.0.1:2121/RawFiles/20417.fbr localpath=/x",
       "upload: remotepath=ftp://uploader:***@127.0.0.1:2121/RawFiles/20417.fbr localpath=/x"},
      {"url=http://user:pw@host/a@b?c=d", "url=http://user:***@host/a@b?c=d"},
      {"url=http://host/path?mail=a@b.example:1", "url=http://host/path?mail=a@b.example:1"},
      {"url=ftp://anonymous@host/", "url=ftp://anonymous@host/"},
      {"returned: <job>20417</job><uploadUser>u</uploadUser><uploadPassword>p4ss</uploadPassword><httpUrl>x",
       "returned: <job>20417</job><uploadUser>u</uploadUser><uploadPassword>***</uploadPassword><httpUrl>x"},
      {"HEADER_OUT\r\nPUT /Uploads/a HTTP/1.1\r\nauthorization: Basic dXBsb2FkZXI6cA==\r\nHost: h\r\n",
       "HEADER_OUT\r\nPUT /Uploads/a HTTP/1.1\r\nauthorization: ***\r\nHost: h\r\n"},
      {"> PASS k71mvtqe5\r\n", "> PASS ***\r\n"},
      {"a PASS word in a sentence", "a PASS word in a sentence"},
  };
  TempDir dir;
  const fs::path file = dir.path / "brindle.log";
  {
    LoggedFile log("%m", file);
    for (const auto& c : cases) Log(LOG_INFO, c.message);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string expected;
  for (const auto& c : cases) expected += c.logged + "\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Log, LayoutCodesAreReplacedOnceEach) {
  TempDir dir;
  const fs::path file = dir.path / "x.log";
  {
    LoggedFile log("%e %e|%s|%s|%m|%m", file);
    log.appender.SetSource(LOGGER_NAME);
    Log(LOG_INFO, "hello");
  }
  EXPECT_EQ(ReadLines(file), std::vector<std::string>{"info    %e|Orvell|%s|hello|%m"});
}

TEST(Log, EachRunTruncatesTheFile) {
  TempDir dir;
  const fs::path file = dir.path / "brindle.log";
  { LoggedFile first("%m", file); Log(LOG_INFO, "first run"); }
  { LoggedFile second("%m", file); Log(LOG_INFO, "second run"); }
  EXPECT_EQ(ReadLines(file), std::vector<std::string>{"second run"});
}

TEST(Log, UnwritableFileLosesOnlyItsOwnLines) {
  TempDir dir;
  const fs::path good = dir.path / "good.log";
  {
    LoggedFile broken("%m", dir.path / "missing-folder" / "brindle.log");
    LoggedFile working("%m", good);
    EXPECT_TRUE(Log(LOG_INFO, "still written"));
  }
  EXPECT_EQ(ReadLines(good), std::vector<std::string>{"still written"});
}

TEST(Log, ConcurrentCallersNeverMixTheirLines) {
  TempDir dir;
  const fs::path file = dir.path / "brindle.log";
  constexpr int kThreads = 4, kLines = 300;
  {
    LoggedFile log("%d-%t|%e| %m", file);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kLines; ++i)
          Log(LOG_INFO, "worker " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(200, 'a' + t));
      });
    for (auto& thread : threads) thread.join();
  }
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  const std::regex whole(R"(^\d{8}-\d{6}\|info   \| worker (\d) line (\d+) ([a-d])\3{199}$)");
  std::set<std::string> seen;
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << line.substr(0, 80);
    EXPECT_EQ(m[3].str()[0], 'a' + std::stoi(m[1]));
    seen.insert(m[1].str() + ":" + m[2].str());
  }
  EXPECT_EQ(seen.size(), lines.size());
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
public:
  void Set(const char* name, const char* value) {
    if (!m_saved.count(name)) {
      const char* old = std::getenv(name);
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : m_saved)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }

private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(DataFolder, IsTheDocumentsFolderBrindleSubfolderCreatedOnDemand) {
  TempDir dir;
  ScopedEnv env;
  env.Set("XDG_DOCUMENTS_DIR", (dir.path / "Docs").c_str());
  EXPECT_EQ(LocateDataFolder(), (dir.path / "Docs" / "Brindle").string());
  EXPECT_TRUE(fs::is_directory(dir.path / "Docs" / "Brindle"));

  env.Set("XDG_DOCUMENTS_DIR", nullptr);
  env.Set("HOME", dir.path.c_str());
  EXPECT_EQ(LocateDataFolder(), (dir.path / "Documents" / "Brindle").string());
  EXPECT_TRUE(fs::is_directory(dir.path / "Documents" / "Brindle"));

  env.Set("HOME", nullptr);
  EXPECT_EQ(LocateDataFolder(), ".");
}

}  // namespace
