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
      // Beyond the basic plane: a surrogate pair, written signed as many writers do, makes one
      // character; halves without their partner become the replacement character.
      {"{\\rtf1\\uc1 smile \\u-10179?\\u-8704? ok}", "smile \xF0\x9F\x98\x80 ok"},
      {"{\\rtf1\\uc1 \\u55357?\\u56832?}", "\xF0\x9F\x98\x80"},
      {"{\\rtf1\\uc1 a\\u55357?b\\u56832?c\\u55357?}", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD"},
      {"plain text, no rtf", "plain text, no rtf"},
      {"{\\rtf1 unbalanced {\\b group", "unbalanced group"},
  };
  for (const auto& c : cases) EXPECT_EQ(RtfText::ToPlainText(c.rtf), c.plain) << c.rtf;
}
