#include <gtest/gtest.h>

#include "platform/framework/RtfText.h"

using platform::RtfText;

TEST(RtfTextTest, PlainTextIsWhatAReaderSees) {
  struct Case {
    const char* rtf;
    const char* plain;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0 Hello\\par World}", "Hello\nWorld"},
      {"{\\rtf1 Job {\\b 1372}: test www.example.com\\tab now}", "Job 1372: test www.example.com\tnow"},
      {"{\\rtf1 Caf\\'e9 \\{braces\\} and \\\\}", "Caf\xC3\xA9 {braces} and \\"},
      {"{\\rtf1\\uc1 \\u8364?5 {\\*\\generator Writer;}ok}", "\xE2\x82\xAC" "5 ok"},
      {"{\\rtf1 line\\line next\\emdash end}", "line\nnext\xE2\x80\x94" "end"},
      {"plain text, no rtf", "plain text, no rtf"},
      {"{\\rtf1 unbalanced {\\b group", "unbalanced group"},
  };
  for (const auto& c : cases) EXPECT_EQ(RtfText::ToPlainText(c.rtf), c.plain) << c.rtf;
}
