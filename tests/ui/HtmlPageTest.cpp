/*
 * Tests HtmlPage, which parses markup and then answers by element id: kind, value, text, radio
 * groups, and edits to values and contents. Most tests work on one question page that mixes text,
 * two radio groups, a textarea, a paragraph holding a placeholder, and two kinds of button. The
 * last test feeds broken markup to check recovery the way browsers recover.
 */
#include <gtest/gtest.h>

#include "platform/framework/HtmlPage.h"

namespace {

using platform::HtmlPage;

// The second radio's type is unquoted and upper-case yet still counts; the title's double space
// comes back as one.
const char kQuestion[] = R"(<!DOCTYPE html><html><head><title>Short  recording</title></head><body>
<p>Was there a <b>problem</b>?</p>
<input type="radio" name="YesNo" id="RadioNo"><input type=RADIO name="YesNo" id="RadioYes" checked>
<input type="radio" name="Other" id="Elsewhere">
<textarea id="TextInput">typed before</textarea>
<p id="JobNumber">%%jobid%%</p>
<button id="ButtonOK">Send</button><input type="submit" id="Go" value="Go on">
</body></html>)";

TEST(HtmlPage, ElementsByIdWithValuesAndKinds) {
  HtmlPage page = HtmlPage::Parse(kQuestion);
  EXPECT_EQ(page.Title(), "Short recording");
  EXPECT_EQ(page.Kind("RadioNo"), "radio");
  EXPECT_EQ(page.Kind("TextInput"), "input");
  EXPECT_EQ(page.Kind("ButtonOK"), "button");
  // A submit input is a button, and its value attribute is its value.
  EXPECT_EQ(page.Kind("Go"), "button");
  // A paragraph with an id is of kind "text".
  EXPECT_EQ(page.Kind("JobNumber"), "text");
  EXPECT_EQ(page.Kind("Missing"), "");
  EXPECT_EQ(page.Value("TextInput"), "typed before");
  EXPECT_EQ(page.Value("Go"), "Go on");
  EXPECT_TRUE(page.SetValue("TextInput", "It would not load"));
  EXPECT_EQ(page.Value("TextInput"), "It would not load");
  EXPECT_FALSE(page.SetValue("JobNumber", "x"));  // not an input
  EXPECT_FALSE(page.SetValue("Missing", "x"));

  const auto elements = page.Elements();
  ASSERT_FALSE(elements.empty());
  EXPECT_EQ(elements[0].kind, "page");
  EXPECT_NE(elements[0].value.find("Was there a problem?"), std::string::npos) << elements[0].value;
  // Eight: the page element plus the seven elements with an id.
  EXPECT_EQ(elements.size(), 8u);
}

TEST(HtmlPage, RadioGroupsCountInPageOrderAndExcludeEachOther) {
  HtmlPage page = HtmlPage::Parse(kQuestion);
  // The index counts the group's radios in page order from 0, so RadioYes is 1.
  EXPECT_EQ(page.RadioIndex("YesNo"), 1);  // checked in the markup
  EXPECT_TRUE(page.Choose("RadioNo"));
  EXPECT_EQ(page.RadioIndex("YesNo"), 0);
  EXPECT_FALSE(page.IsChecked("RadioYes"));
  EXPECT_TRUE(page.Choose("Elsewhere"));  // another group leaves this one alone
  EXPECT_EQ(page.RadioIndex("YesNo"), 0);
  EXPECT_EQ(page.RadioIndex("Nothing"), -1);
  EXPECT_FALSE(page.Choose("ButtonOK"));

  HtmlPage fresh = HtmlPage::Parse(R"(<input type="radio" name="YesNo" id="A"><input type="radio" name="YesNo" id="B">)");
  // -1 when no radio of the group is checked, the same as for an unknown group.
  EXPECT_EQ(fresh.RadioIndex("YesNo"), -1);
}

TEST(HtmlPage, InnerTextAndHtmlReplaceTheChildren) {
  HtmlPage page = HtmlPage::Parse(kQuestion);
  EXPECT_EQ(page.InnerText("JobNumber"), "%%jobid%%");
  // Set text is escaped, so "<b>" stays text; InnerHtml shows it as &lt;b&gt;.
  EXPECT_TRUE(page.SetInnerText("JobNumber", "1372 <b>"));
  EXPECT_EQ(page.InnerText("JobNumber"), "1372 <b>");
  EXPECT_EQ(page.InnerHtml("JobNumber"), "1372 &lt;b&gt;");
  EXPECT_NE(page.BodyText().find("1372 <b>"), std::string::npos);

  // Set markup is parsed: the text drops the tags and decodes &amp;, while InnerHtml gives the
  // markup back.
  EXPECT_TRUE(page.SetInnerHtml("JobNumber", "call <i>0800</i> &amp; say 20417"));
  EXPECT_EQ(page.InnerText("JobNumber"), "call 0800 & say 20417");
  EXPECT_EQ(page.InnerHtml("JobNumber"), "call <i>0800</i> &amp; say 20417");
  EXPECT_FALSE(page.SetInnerText("Missing", "x"));
}

TEST(HtmlPage, BrokenMarkupIsParsedAsABrowserWould) {
  // An open p ends at the next p, and the stray </div> is dropped. The span lands inside b, so b's
  // text includes c's.
  HtmlPage page = HtmlPage::Parse("<p id=a>one<p id=b>two</div><span id=c>three");
  EXPECT_EQ(page.InnerText("a"), "one");
  EXPECT_EQ(page.InnerText("b"), "twothree");
  EXPECT_EQ(page.InnerText("c"), "three");
  EXPECT_EQ(HtmlPage::Parse("").BodyText(), "");
}

}  // namespace
