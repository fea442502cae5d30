#pragma once
// A desktop entry: the .desktop file by which a Linux desktop knows an application (its name, icon
// and the command that opens documents and addresses with it).
//
// Only the [Desktop Entry] group is read, and of it the keys the program needs (Name, Icon, Exec,
// Hidden); localised variants (Name[de]) are skipped. The Exec line is taken apart as desktop
// launchers do: blanks separate arguments, double quotes group them (with \" \` \$ \\ escaped
// inside), and the field codes are expanded: %u %U %f %F become the place of the document, %i the
// icon option, %c the name, %k the entry's file, %% a percent sign; the deprecated codes vanish.
//
// CommandLine() writes the result the way the program reads command lines: arguments separated by
// blanks, those with blanks or quotes in double quotes, and the document's place as "%1". An entry
// whose Exec has no document code gets no "%1" (the document then goes at the end).
// Pure; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DesktopEntry {
public:
  // Reads FILE; nullopt when it cannot be read, has no [Desktop Entry] group or no Exec key, or is
  // marked Hidden (a deleted entry).
  static std::optional<DesktopEntry> Load(const std::filesystem::path& file);
  // Takes the entry from TEXT; FILE names it for %k.
  static std::optional<DesktopEntry> Parse(std::string_view text, const std::filesystem::path& file);

  const std::string& name() const { return m_name; }
  const std::string& exec() const { return m_exec; }

  // The Exec line's arguments with field codes expanded; the document's place is the argument "%1"
  // (nullopt when the Exec line's quoting is broken).
  std::optional<std::vector<std::string>> Arguments() const;
  // The command line, as described above; empty when the Exec line's quoting is broken.
  std::string CommandLine() const;

private:
  std::filesystem::path m_file;
  std::string m_name;
  std::string m_icon;
  std::string m_exec;
};

// ARGUMENTS as one command line: blanks between, double quotes around those that hold blanks,
// tabs or quotes (a quote inside written \"), the argument "%1" always quoted.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

}  // namespace platform
