#pragma once
// The job-information document: a flat text of tagged values ("<job>20417</job><tsk>...</tsk>"),
// no declaration, nesting or attributes.

#include <cstddef>
#include <string>
#include <string_view>

// The text between the first "<TAG>" and the first "</TAG>"; empty when the opening tag is missing
// or does not come before the closing one.
std::string GetTagValue(std::string_view document, std::string_view tag);

// A task's entities replaced, in this order: "&quot;", "&amp;", "&lt;", "&gt;", then two
// apostrophes become one.
std::string DecodeTaskEntities(std::string task);

// A job number names files in the data folder, service notifications, FTP names and review
// addresses, so only 1 to 32 ASCII letters, digits, '-' and '_' are taken from a reply.
bool IsAcceptableJobNumber(std::string_view jobNumber);

// TEXT fit for a log line: at most LIMIT bytes, bytes outside printable ASCII as "\xNN".
std::string PrintableExcerpt(std::string_view text, std::size_t limit = 64);

// The document that stands in for the service's reply in test mode.
std::string TestModeJobDocument();
