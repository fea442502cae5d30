#pragma once
// Runs the orvell program as a tester would: in a run folder of its own with a fresh home
// directory, an optional Orvell.cfg, machine profile and tester script; on the simulated computer
// unless the test asks for another. The run's outputs (exit status, console, standard error, the
// log file's lines) are kept for the test to read.

#include <filesystem>
#include <string>
#include <vector>

class OrvellRun {
public:
  OrvellRun();
  ~OrvellRun();
  OrvellRun(const OrvellRun&) = delete;
  OrvellRun& operator=(const OrvellRun&) = delete;

  // The setup wizard walked from its first page with a working microphone, as tester lines: the
  // steps of scripts/wizard.tester, which the main job walks too.
  static std::string WizardWalk();

  void SetConfig(const std::string& text);
  void SetMachine(const std::string& json);
  // Runs on this machine (no --machine) with environment ASSIGNMENTS ("DISPLAY=:9 ...", or "-u NAME"
  // to remove one) put before the program. Without this (and without SetMachine or a --machine
  // among the run's arguments) a run is on the simulated computer.
  void UseThisMachine(const std::string& assignments);
  // Runs orvell with SCRIPT as its tester script; returns the exit status.
  int Run(const std::string& script, const std::vector<std::string>& extraArgs = {});

  const std::filesystem::path& home() const { return m_home; }
  // The run's current directory (Orvell.cfg and the status text files).
  const std::filesystem::path& work() const { return m_work; }
  std::filesystem::path LogFile() const { return m_home / "Documents" / "Brindle" / "brindle.log"; }
  std::filesystem::path RegistryFile() const { return m_home / ".config" / "orvell" / "registry.json"; }
  // The log file's lines with the date, time and level cut off: "info   | message" becomes
  // "message"; lines that continue a message are kept whole.
  std::vector<std::string> LogMessages() const;
  std::vector<std::string> LogLines() const;
  const std::string& console() const { return m_stdout; }
  const std::string& errors() const { return m_stderr; }

private:
  std::filesystem::path m_dir;
  std::filesystem::path m_home;
  std::filesystem::path m_work;
  bool m_hasMachine{false};
  bool m_thisMachine{false};
  std::string m_environment;
  std::string m_stdout;
  std::string m_stderr;
};
