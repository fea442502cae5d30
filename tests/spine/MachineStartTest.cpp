// The composition root: the machine a name or a profile file gives, the adapter each port section
// chooses, and the profiles it refuses before start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/MachineStart.h"
#include "platform/system/Process.h"

namespace {

namespace fs = std::filesystem;

// A profile file of its own for one test, removed afterwards.
class ProfileFile {
public:
  explicit ProfileFile(const std::string& text)
      : m_path(fs::temp_directory_path() / ("orvell-machine-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".json")) {
    std::ofstream(m_path) << text;
  }
  ~ProfileFile() { fs::remove(m_path); }
  std::string path() const { return m_path.string(); }

private:
  fs::path m_path;
};

TEST(MachineStart, SimulatedIsTheBuiltInComputerAndAFileKeepsItsLeftOutSections) {
  const auto simulated = platform::LoadMachine("simulated");
  EXPECT_EQ(simulated.document(), platform::LoadMachine("").document());
  // The sound card comes from the simulated machine's registration, not from the profile reader.
  EXPECT_EQ(simulated.document()["sound"]["mixers"][0]["name"], "Sound Card Mixer");
  EXPECT_EQ(simulated.adapter("sound"), "simulated");

  ProfileFile file(R"({"os": {"major": 5}})");
  const auto profile = platform::LoadMachine(file.path());
  EXPECT_EQ(profile.os().major, 5u);
  EXPECT_EQ(profile.document()["sound"], simulated.document()["sound"]);
}

TEST(MachineStart, RefusesAPortSectionThatNamesNoLinkedAdapter) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"sound": "nowhere"})", "no adapter 'nowhere' for 'sound' (linked: "},
      {R"({"browser": "elsewhere"})", "no adapter 'elsewhere' for 'browser'"},
      {R"({"components": 3})", "expected an adapter's name at 'components'"},
      {R"({"sound": {"speakers": 2}})", "unknown key 'sound.speakers'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ProfileFile file(c.text);
    try {
      platform::StartMachine(file.path());
      ADD_FAILURE() << "accepted";
    } catch (const platform::ProfileError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(file.path() + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
}

// An adapter added to a port under a new name is the one a profile that names it gets, with
// nothing else changed: here a browser that only records how it was started.
TEST(MachineStart, TheBrowserSectionChoosesWhichAdapterStartsTheRegisteredBrowser) {
  static std::vector<std::string> started;
  static const bool added = platform::BrowserAdapters().Add("recording-test", [](std::vector<std::string> arguments) {
    started = std::move(arguments);
    return std::optional<platform::ProcessInformation>(platform::ProcessInformation{4242, 4243});
  });
  ASSERT_TRUE(added);

  platform::ScopedMachine restore(platform::MachineProfile::builtIn());
  ProfileFile file(R"({"browser": "recording-test"})");
  platform::StartMachine(file.path());
  EXPECT_EQ(platform::Machine().adapter("browser"), "recording-test");

  const auto process = platform::CreateProcess(R"("C:\Program Files\Browser\browser.exe" -- "http://www.brindle.example/")");
  ASSERT_TRUE(process);
  EXPECT_EQ(process->processId, 4242u);
  EXPECT_EQ(started, (std::vector<std::string>{"--", "http://www.brindle.example/"}));
}

}  // namespace
