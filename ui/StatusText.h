#pragma once
// The status texts of the bar: the RTF files installed beside the program, read by their bare
// names, and the text operations that fill in their placeholders.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The status text files the bar shows, by their bare names, in the order the run needs them.
inline constexpr const char* kStatusTextFiles[] = {"MainText.rtf",     "MainTextSmall.rtf", "Step1.rtf",
                                                  "AskForReview.rtf", "UploadOffline.rtf", "UploadNoProgress.rtf"};

// The file's lines joined without line breaks (the RTF does not need them; a line that ends in a
// control word gets the blank that delimits it); empty when the file cannot be read.
std::string ReadTextFile(const std::string& fileName);

// The status text files that cannot be read in FOLDER (the run's current folder by default), in
// the order of kStatusTextFiles. A run without them shows empty texts on the bar.
std::vector<std::string> MissingStatusTextFiles(const std::filesystem::path& folder = ".");

// TEXT with every occurrence of FROM replaced by TO.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// A URL as shown to the tester: without "http://" and "https://", and without slashes at either end.
std::string StripUrlForDisplay(std::string url);

// TEXT without blanks, tabs, carriage returns and line feeds at either end.
std::string TrimWhiteSpace(std::string_view text);

// Replaces the first PLACEHOLDER in what the RTF document shows with TEXT (UTF-8, shown as
// written, non-ASCII characters included). The placeholder must stand in the RTF as an unbroken
// plain run; one inside a hidden group (font table, "\*" destination) is not shown and stays.
// Control words around it keep their meaning. False when the document does not show it.
bool ReplaceFirstInRtf(std::string& rtf, std::string_view placeholder, std::string_view text);
// The same for every PLACEHOLDER shown; false when there was none.
bool ReplaceAllInRtf(std::string& rtf, std::string_view placeholder, std::string_view text);

// TEXT (UTF-8) as an RTF run: braces and backslashes escaped, non-ASCII characters as \uN?,
// line breaks as \line.
std::string RtfRun(std::string_view text);
