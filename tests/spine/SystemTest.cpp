/*
 * Tests for the platform layer's system emulation: a per-user registry kept as a file under the
 * config folder, read-only machine hives shaped by a machine profile, parsing of processor text,
 * profile validation, memory status and GUID creation. Each registry test builds a PrivateRegistry
 * first, so the store it reads and writes lives in a temporary folder and the environment is put
 * back afterwards. Profile tests install a profile with ScopedMachine for the test's scope; the
 * results of Machine(), QueryMemoryStatus and CreateGuid then follow that profile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "platform/system/CpuInfo.h"
#include "platform/system/MachineProfile.h"
#include "platform/system/MemoryStatus.h"
#include "platform/system/Random.h"
#include "platform/system/Registry.h"

namespace {

namespace fs = std::filesystem;

// Points the user's registry at a private folder for one test.
class PrivateRegistry {
public:
  PrivateRegistry() {
    // The folder name joins the object's address and a rand() value; rand() is not seeded here, so
    // the address is what keeps two live instances apart.
    m_dir = fs::temp_directory_path() / ("orvell-reg-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) +
                                         "-" + std::to_string(std::rand()));
    fs::create_directories(m_dir);
    // The old value is taken before setenv overwrites it, so the destructor can put it back, or
    // unset the variable when there was none.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) m_old = old;
    // The registry file follows XDG_CONFIG_HOME, as the path check in the first test shows: it
    // lands at this folder / "orvell" / "registry.json".
    setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
  }
  ~PrivateRegistry() {
    if (m_old)
      setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    // The environment is restored before the folder is removed, so nothing later resolves the
    // registry into a deleted folder.
    fs::remove_all(m_dir);
  }
  const fs::path& dir() const { return m_dir; }

private:
  fs::path m_dir;
  std::optional<std::string> m_old;
};

TEST(Registry, UserValuesPersistWithTheirTypeAndBytes) {
  PrivateRegistry registry;
  // Open on a missing key fails rather than creating it; Create is what makes the key.
  EXPECT_FALSE(platform::RegistryKey::Open(platform::Hive::CurrentUser, "Software\\Brindle\\Vorevu Vuvuradi"));
  const auto key = platform::RegistryKey::Create("Software\\Brindle\\Vorevu Vuvuradi");
  ASSERT_TRUE(key);
  EXPECT_EQ(platform::UserRegistryFile(), registry.dir() / "orvell" / "registry.json");

  // A String value whose bytes are exactly 'A','B' with no terminating zero; it must come back
  // byte for byte even though it cannot be read as text.
  platform::RegistryValue unterminated{platform::RegistryType::String, {std::byte{'A'}, std::byte{'B'}}};
  ASSERT_TRUE(key->Set("Raw", unterminated));
  ASSERT_TRUE(key->Set("InstallationID", platform::RegistryValue::FromString("1234")));
  ASSERT_TRUE(key->Set("Count", platform::RegistryValue::FromDWord(7)));

  // A fresh open, as a later run would do; names and paths ignore case.
  const auto again = platform::RegistryKey::Open(platform::Hive::CurrentUser, "software\\BRINDLE\\vorevu vuvuradi", true);
  // The reopen uses different letter case for the path and, in the next line, the value name, so a
  // lookup must match regardless of case.
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Query("installationid")->AsString(), "1234");
  EXPECT_EQ(again->Query("Count")->AsDWord(), 7u);
  const auto raw = again->Query("Raw");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, platform::RegistryType::String);
  EXPECT_EQ(raw->data, unterminated.data);
  // The raw bytes survive the round trip, yet AsString yields nothing because the data does not
  // end in a zero.
  EXPECT_FALSE(raw->AsString());  // no terminating zero
  // Delete goes through the key opened with the extra true argument, and the value is gone on the
  // next Query.
  EXPECT_TRUE(again->Delete("Raw"));
  EXPECT_FALSE(again->Query("Raw"));
}

TEST(Registry, CorruptStoreIsSetAsideAndAFreshOneStarts) {
  PrivateRegistry registry;
  fs::create_directories(platform::UserRegistryFile().parent_path());
  // A store that is not JSON makes Open fail, but the next Create must start a fresh store instead
  // of failing too.
  std::ofstream(platform::UserRegistryFile()) << "{ this is not json";
  EXPECT_FALSE(platform::RegistryKey::Open(platform::Hive::CurrentUser, "Software"));
  ASSERT_TRUE(platform::RegistryKey::Create("Software")->Set("x", platform::RegistryValue::FromDWord(1)));

  int asideFiles = 0;
  for (const auto& entry : fs::directory_iterator(platform::UserRegistryFile().parent_path())) {
    // The bad store is moved aside under a name starting "registry.json.corrupt-" with its text
    // unchanged, and exactly one such file must exist.
    if (entry.path().filename().string().starts_with("registry.json.corrupt-")) {
      ++asideFiles;
      std::ifstream in(entry.path());
      std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(text, "{ this is not json");
    }
  }
  EXPECT_EQ(asideFiles, 1);
}

TEST(Registry, MachineViewsAreReadOnly) {
  PrivateRegistry registry;
  const auto cpu = platform::RegistryKey::Open(platform::Hive::LocalMachine,
                                               "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
  ASSERT_TRUE(cpu);
  // Without a profile, the machine hive still answers the CPU key with a nonzero ~MHz and a
  // processor name.
  EXPECT_TRUE(cpu->Query("~MHz")->AsDWord());
  EXPECT_TRUE(cpu->Query("ProcessorNameString")->AsString());
  // Writes to a machine view fail, and so does opening it with the extra true argument.
  EXPECT_FALSE(cpu->Set("x", platform::RegistryValue::FromDWord(1)));
  EXPECT_FALSE(platform::RegistryKey::Open(platform::Hive::LocalMachine,
                                           "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", true));

  platform::ScopedMachine machine(platform::MachineProfile::fromJson(
      {{"classesRoot", {{"HTTP\\shell\\open\\command", {{"", "browser --url \"%1\""}}}}}}, "test"));
  // The profile gave "HTTP", the lookup uses "http"; the intermediate key "HTTP\shell" opens too,
  // though the profile only listed the full path.
  const auto browser = platform::RegistryKey::Open(platform::Hive::ClassesRoot, "http\\shell\\open\\command");
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->Query("")->AsString(), "browser --url \"%1\"");
  EXPECT_TRUE(platform::RegistryKey::Open(platform::Hive::ClassesRoot, "HTTP\\shell"));
  EXPECT_FALSE(platform::RegistryKey::Open(platform::Hive::ClassesRoot, ".swf"));  // the section is replaced whole
}

TEST(CpuInfo, ParsesTheFirstProcessor) {
  const auto cpu = platform::ParseCpuInfo(
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\n"
      "model name\t: Intel(R) Xeon(R) CPU\nstepping\t: 7\ncpu MHz\t\t: 2499.998\n\n"
      "processor\t: 1\nmodel name\t: other\n");
  EXPECT_EQ(cpu.name, "Intel(R) Xeon(R) CPU");
  EXPECT_EQ(cpu.vendor, "GenuineIntel");
  // The identifier is assembled from cpu family 6, model 85 and stepping 7.
  EXPECT_EQ(cpu.identifier, "x86 Family 6 Model 85 Stepping 7");
  // 2499.998 becomes 2499: the fraction is dropped, not rounded.
  EXPECT_EQ(cpu.mhz, 2499u);
}

TEST(MachineProfile, RefusesUnknownKeysAndMalformedFilesNamingThem) {
  const fs::path file = fs::temp_directory_path() / ("orvell-profile-" + std::to_string(std::rand()) + ".json");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"os": {"major": 5}, "colour": 1})", "unknown key 'colour'"},
      {R"({"os": {"majr": 5}})", "unknown key 'os.majr'"},
      {R"({"os": {"major": "five"}})", "'os.major'"},
      {R"({"os": )", "malformed machine profile"},
      {R"({"hosts": {"www.brindle.example": 5}})", "'hosts.www.brindle.example'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case overwrites the same file; every message must contain both that file's path and the
    // expected fragment.
    std::ofstream(file) << c.text;
    try {
      platform::MachineProfile::fromFile(file);
      ADD_FAILURE() << "accepted";
    } catch (const platform::ProfileError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(file.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
  fs::remove(file);
}

TEST(MachineProfile, GivenSectionsReplaceTheDefaults) {
  // 30u << 20 is 31457280 bytes (30 MiB) and 64u << 20 is 67108864 bytes (64 MiB).
  platform::ScopedMachine machine(platform::MachineProfile::fromJson(
      {{"os", {{"major", 5}, {"minor", 1}, {"servicePack", "Service Pack 3"}}},
       {"memory", {{"availPhys", 30u << 20}, {"totalPhys", 64u << 20}}},
       {"random", {{"fails", true}}}},
      "test"));
  // Only major and minor are given in os, yet build still reads the default.
  EXPECT_EQ(platform::Machine().os().major, 5u);
  EXPECT_EQ(platform::Machine().os().build, 19045u);  // left out: the default's
  const auto memory = platform::QueryMemoryStatus();
  EXPECT_EQ(memory.availPhys, 30u << 20);
  EXPECT_EQ(memory.totalPhys, 64u << 20);
  EXPECT_EQ(memory.memoryLoad, 54u);
  // With "fails" set in the random section, CreateGuid returns nothing.
  EXPECT_FALSE(platform::CreateGuid());
}

TEST(Random, GuidsHaveTheRegistryFormAndDiffer) {
  const auto a = platform::CreateGuid(), b = platform::CreateGuid();
  ASSERT_TRUE(a && b);
  const std::string text = platform::GuidToRegistryText(*a);
  // Upper-case hex in braces, with version digit 4 and a variant digit of 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})")))
      << text;
  EXPECT_NE(text, platform::GuidToRegistryText(*b));
}

}  // namespace
