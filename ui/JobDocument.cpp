#include "ui/JobDocument.h"

#include "ui/StatusText.h"

std::string GetTagValue(std::string_view document, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  const auto begin = document.find(open);
  const auto end = document.find(close);
  if (begin == std::string_view::npos || end == std::string_view::npos || begin >= end) return {};
  const auto valueStart = begin + open.size();
  if (valueStart > end) return {};
  return std::string(document.substr(valueStart, end - valueStart));
}

std::string DecodeTaskEntities(std::string task) {
  task = ReplaceAll(std::move(task), "&quot;", "\"");
  task = ReplaceAll(std::move(task), "&amp;", "&");
  task = ReplaceAll(std::move(task), "&lt;", "<");
  task = ReplaceAll(std::move(task), "&gt;", ">");
  return ReplaceAll(std::move(task), "''", "'");
}

std::string TestModeJobDocument() {
  return "<job>1372N</job>"
         "<tsk>You are shopping for a present for a friend who likes to cook. Find a good set of kitchen "
         "knives for less than &quot;50 dollars&quot;, put it in the shopping cart and go as far as the "
         "checkout page, but don''t place the order.</tsk>"
         "<url>about:blank</url>";
}
