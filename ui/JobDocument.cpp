/*
 * Pulls tagged values out of the job-information reply, decodes and checks them, and turns raw
 * reply text into a form fit for log lines; in test mode a fixed document takes the place of the
 * reply.
 */
#include "ui/JobDocument.h"

#include <algorithm>

#include "ui/StatusText.h"

std::string GetTagValue(std::string_view document, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  const auto begin = document.find(open);
  const auto end = document.find(close);
  // Only the first of each tag counts: in "</a><a>x</a>" the first close comes before the open, so
  // the result is empty.
  if (begin == std::string_view::npos || end == std::string_view::npos || begin >= end) return {};
  const auto valueStart = begin + open.size();
  if (valueStart > end) return {};
  return std::string(document.substr(valueStart, end - valueStart));
}

std::string DecodeTaskEntities(std::string task) {
  task = ReplaceAll(std::move(task), "&quot;", "\"");
  // "&quot;" goes before "&amp;", so "&amp;quot;" ends as the literal "&quot;" rather than a
  // quote.
  task = ReplaceAll(std::move(task), "&amp;", "&");
  task = ReplaceAll(std::move(task), "&lt;", "<");
  task = ReplaceAll(std::move(task), "&gt;", ">");
  return ReplaceAll(std::move(task), "''", "'");
}

bool IsAcceptableJobNumber(std::string_view jobNumber) {
  constexpr std::size_t kMaxLength = 32;
  if (jobNumber.empty() || jobNumber.size() > kMaxLength) return false;
  return std::all_of(jobNumber.begin(), jobNumber.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::string PrintableExcerpt(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    // A backslash is escaped as well, so each "\x" in the output starts an escape; a line feed
    // becomes "\x0a".
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

std::string TestModeJobDocument() {
  return "<job>1372N</job>"
         "<tsk>You are shopping for a present for a friend who likes to cook. Find a good set of kitchen "
         "knives for less than &quot;50 dollars&quot;, put it in the shopping cart and go as far as the "
         "checkout page, but don''t place the order.</tsk>"
         "<url>about:blank</url>";
}
