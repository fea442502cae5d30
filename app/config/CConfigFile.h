#pragma once
// Reader of the optional configuration file "Orvell.cfg" in the current directory: an INI-like text
// of [sections] and key=value lines. Section names and keys are case-insensitive, values keep their
// case. The file is read once, on the first lookup; a missing or unreadable file gives the defaults.

#include <string>
#include <unordered_map>

class CConfigFile {
public:
  explicit CConfigFile(std::string fileName = "Orvell.cfg") : m_fileName(std::move(fileName)) {}

  std::string GetString(const std::string& section, const std::string& key, const std::string& def);
  bool GetBool(const std::string& section, const std::string& key, bool def);
  int GetInt(const std::string& section, const std::string& key, int def);

private:
  void Load();

  using Section = std::unordered_map<std::string, std::string>;
  std::string m_fileName;
  bool m_loaded{false};
  std::unordered_map<std::string, Section> m_sections{10};
};
