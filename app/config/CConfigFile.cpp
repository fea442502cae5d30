#include "app/config/CConfigFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

void CConfigFile::Load() {
  m_loaded = true;
  Section* current = &m_sections[""];
  std::ifstream in(m_fileName);
  if (!in) return;
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const auto close = line.find(']');
      const std::string name = Lower(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      current = &m_sections.try_emplace(name, 10).first->second;
      continue;
    }
    // Split at '=' as a tokenizer does: runs of '=' separate tokens and leading ones are skipped;
    // the key is the first token and the value the second, so a value never contains '='.
    if (line.find('=') == std::string::npos) continue;
    std::string tokens[2];
    size_t at = 0;
    for (std::string& token : tokens) {
      const auto start = line.find_first_not_of('=', at);
      if (start == std::string::npos) break;
      const auto end = line.find('=', start);
      token = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      at = end == std::string::npos ? line.size() : end;
    }
    const std::string key = Lower(Trim(tokens[0]));
    const std::string value = Trim(tokens[1]);
    if (key.empty()) continue;
    (*current)[key] = value;
  }
}

std::string CConfigFile::GetString(const std::string& section, const std::string& key, const std::string& def) {
  if (!m_loaded) Load();
  const auto s = m_sections.find(Lower(section));
  if (s == m_sections.end()) return def;
  const auto k = s->second.find(Lower(key));
  return k == s->second.end() ? def : k->second;
}

bool CConfigFile::GetBool(const std::string& section, const std::string& key, bool def) {
  const std::string text = Lower(GetString(section, key, ""));
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  return def;
}

int CConfigFile::GetInt(const std::string& section, const std::string& key, int def) {
  const std::string text = GetString(section, key, "");
  if (text.empty()) return def;
  // The leading digits in decimal, with an optional sign; no digits give 0. Values beyond the
  // range of int are clamped rather than left undefined.
  const long long number = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}
