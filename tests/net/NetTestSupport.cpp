/*
 * Implements the network tests' helpers and, for the whole test program, points XDG_DOCUMENTS_DIR
 * at one scratch folder. RunningClock starts a thread in its constructor that advances the manual
 * clock a second per turn until the destructor raises the stop flag and joins it. ScratchFolder
 * makes a randomly numbered temporary folder and removes it with its contents. Pattern gives the
 * same bytes for the same size, so Write can store them and a test can rebuild them for
 * ExpectSameBytes.
 */
#include "NetTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <cstdlib>
#include <random>
#include <sstream>

#include "logging/Log.h"

namespace nettest {

RunningClock::RunningClock()
    : m_pump([this] {
        while (!m_stop.load()) {
          m_clock.Advance(std::chrono::seconds(1));
          std::this_thread::yield();
        }
      }) {}

RunningClock::~RunningClock() {
  // The flag must be raised before the join, or the loop never ends and the join never returns.
  m_stop = true;
  m_pump.join();
}

ScratchFolder::ScratchFolder() {
  std::random_device random;
  m_path = std::filesystem::temp_directory_path() / ("orvell-net-" + std::to_string(random()));
  std::filesystem::create_directories(m_path);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path ScratchFolder::Write(const std::string& name, std::size_t size) const {
  return WriteText(name, Pattern(size));
}

std::filesystem::path ScratchFolder::WriteText(const std::string& name, const std::string& text) const {
  const auto path = m_path / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Pattern(std::size_t size) {
  std::string data(size, '\0');
  // A 32-bit xorshift from a fixed seed, so two calls with the same size give identical bytes.
  std::uint32_t x = 2463534242u;
  for (auto& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return data;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void ExpectSameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  ADD_FAILURE() << "bytes differ: " << actual.size() << " bytes against " << expected.size()
                << " expected, first difference at offset " << at;
}

}  // namespace nettest

namespace {

// The data folder (and the log file of an application object) of every test lives in one
// temporary documents folder for the whole run.
class DocumentsEnvironment : public ::testing::Environment {
public:
  // Overwrites any existing value before the first test, so every application object writes under
  // the scratch folder.
  void SetUp() override { setenv("XDG_DOCUMENTS_DIR", m_folder.Path().c_str(), 1); }

private:
  nettest::ScratchFolder m_folder;
};

// googletest takes ownership of the environment; the pointer is kept only so that registration
// runs during static initialisation.
const auto* const g_documents = ::testing::AddGlobalTestEnvironment(new DocumentsEnvironment);

}  // namespace
