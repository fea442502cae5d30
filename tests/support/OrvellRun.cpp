/*
 * Runs the Orvell binary once per call in a private temporary folder, with its own home and
 * working folders, and reads back its output and log. Config, machine profile and environment are
 * set before Run; Run writes the tester script, builds a shell command with quoted paths, runs it
 * with std::system, and stores the captured standard output and error. The destructor removes the
 * whole folder.
 */
#include "OrvellRun.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  // Shell single quoting: each ' becomes '\'' so "it's" turns into 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

OrvellRun::OrvellRun() {
  std::random_device random;
  // The folder name comes from one random_device value; create_directories does not fail if it
  // already exists.
  m_dir = fs::temp_directory_path() / ("orvell-run-" + std::to_string(random()));
  m_home = m_dir / "home";
  m_work = m_dir / "work";
  fs::create_directories(m_home);
  fs::create_directories(m_work);
}

OrvellRun::~OrvellRun() {
  std::error_code ec;
  fs::remove_all(m_dir, ec);
}

std::string OrvellRun::WizardWalk() {
  const fs::path file = fs::path(ORVELL_SOURCE_DIR) / "scripts" / "wizard.tester";
  std::string steps = ReadFile(file);
  if (steps.empty()) throw std::runtime_error("no wizard steps in " + file.string());
  // A final newline is ensured so that further steps can be appended after the wizard's.
  if (steps.back() != '\n') steps += '\n';
  return steps;
}

void OrvellRun::SetConfig(const std::string& text) { std::ofstream(m_work / "Orvell.cfg") << text; }

void OrvellRun::SetMachine(const std::string& json) {
  std::ofstream(m_dir / "machine.json") << json;
  m_hasMachine = true;
}

void OrvellRun::UseThisMachine(const std::string& assignments) {
  m_thisMachine = true;
  m_environment = assignments;
}

int OrvellRun::Run(const std::string& script, const std::vector<std::string>& extraArgs) {
  std::ofstream(m_dir / "script.tester") << script;
  // env -u clears both XDG variables so the program's folders follow HOME; m_environment is
  // inserted unquoted, so its assignments are split as shell words.
  std::string command = "cd " + Quote(m_work.string()) + " && env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR " +
                        m_environment + " HOME=" + Quote(m_home.string()) + " " + Quote(ORVELL_BINARY) +
                        " --tester " + Quote((m_dir / "script.tester").string()) + " --tester-timeout 10";
  // Without a profile of its own a run is on the simulated computer, unless the test names the
  // machine itself or asks for this one.
  const bool machineGiven = std::find(extraArgs.begin(), extraArgs.end(), "--machine") != extraArgs.end();
  // Precedence: a profile file written by SetMachine, else "simulated" unless UseThisMachine was
  // called or extraArgs already carries --machine.
  if (m_hasMachine)
    command += " --machine " + Quote((m_dir / "machine.json").string());
  else if (!m_thisMachine && !machineGiven)
    command += " --machine simulated";
  for (const auto& arg : extraArgs) command += " " + Quote(arg);
  // Standard input comes from /dev/null, so a read there gets end of file instead of waiting.
  command += " > " + Quote((m_dir / "stdout").string()) + " 2> " + Quote((m_dir / "stderr").string()) + " < /dev/null";
  const int status = std::system(command.c_str());
  m_stdout = ReadFile(m_dir / "stdout");
  m_stderr = ReadFile(m_dir / "stderr");
  // std::system returns a wait status; an end by signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> OrvellRun::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(LogFile()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> OrvellRun::LogMessages() const {
  // The stamp is eight digits, '-', six digits, '|', seven characters, '|' and a space; only the
  // first match on each line is removed.
  static const std::regex stamp(R"(^\d{8}-\d{6}\|.{7}\| )");
  std::vector<std::string> messages;
  for (const auto& line : LogLines()) messages.push_back(std::regex_replace(line, stamp, "", std::regex_constants::format_first_only));
  return messages;
}
