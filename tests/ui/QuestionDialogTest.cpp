/*
 * Runs the HTML question dialog modally on the shared platform desktop and checks its pages,
 * window heights, placement, results and the reports it would send. The QuestionDialog subclass
 * keeps each ReportMovieTooShort call in a vector, so the reports can be compared afterwards. Run
 * posts every scripted step to the desktop queue before calling DoModal. Each step then runs as
 * its own task while the modal loop is going, and the page and height after it are recorded. The
 * fixture resets the desktop singleton before and after each test, so windows and tasks never
 * carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/framework/Desktop.h"
#include "ui/html/CHtmlDialogBase.h"
#include "tests/support/ModalWatchdog.h"

namespace {

// Records the reports instead of sending them.
class QuestionDialog : public CHtmlDialogBase {
public:
  using CHtmlDialogBase::CHtmlDialogBase;
  // Holds one (problem, text) pair for each ReportMovieTooShort call, in call order.
  std::vector<std::pair<bool, std::string>> reports;
  std::vector<std::pair<int, int>> pageHeights;  // page, window height, after each step

protected:
  void ReportMovieTooShort(bool problem, const std::string& text) override { reports.emplace_back(problem, text); }
};

class QuestionDialogTest : public ::testing::Test {
protected:
  testsupport::ModalWatchdog watchdog;  // first: it goes last
  // Desktop::Instance() is one object shared by every test, so each test starts and ends with it
  // reset.
  void SetUp() override { platform::Desktop::Instance().Reset(); }
  void TearDown() override { platform::Desktop::Instance().Reset(); }

  // Runs DIALOG modally; each step runs on the UI thread once the dialog is up, in order.
  static platform::INT_PTR Run(QuestionDialog& dialog, std::vector<std::function<void()>> steps) {
    // The step is copied into its task, but the dialog is captured by reference. This holds only
    // because DoModal blocks until every task that can still reach the dialog has run.
    for (auto& step : steps)
      platform::Desktop::Instance().PostTask([&dialog, step] {
        // A task that runs after the dialog is gone does nothing and records no height, so
        // pageHeights can end up shorter than the list of steps.
        if (!dialog.IsCreated()) return;
        step();
        dialog.pageHeights.emplace_back(dialog.CurrentPage(), dialog.GetWindowRect().Height());
      });
    return dialog.DoModal();
  }
};

TEST_F(QuestionDialogTest, ProblemReportAsksForAMessageThenThanksAndEndsWithMinusTwo) {
  platform::Window parent;
  // The parent bar is 790 pixels wide (100 to 890) and 101 high (0 to 101). The placement checks
  // at the end are based on these edges.
  ASSERT_TRUE(parent.Create("bar", platform::Rect{100, 0, 890, 101}, nullptr, 0));
  QuestionDialog dialog(130, &parent);
  const auto result = Run(dialog, {
                                      [&] { dialog.ChooseElement("RadioYes"); },
                                      [&] { dialog.ClickElement("ButtonOK"); },  // no message yet
                                      [&] { dialog.SetElementValue("TextInput", "The cart page is empty."); },
                                      [&] { dialog.ClickElement("ButtonOK"); },
                                      [&] { dialog.OnKeys("enter"); },  // OK on the thanks page
                                  });
  EXPECT_EQ(result, CHtmlDialogBase::kProblemReported);
  ASSERT_EQ(dialog.pageHeights.size(), 5u);
  // Entry 3 is the thanks page (219). Its height is the base, and the question page (130) and the
  // message page (218) are expected to be 145 pixels taller.
  const int templateHeight = dialog.pageHeights[3].second;
  EXPECT_EQ(dialog.pageHeights[0], std::make_pair(130, templateHeight + 145));
  // OK with an empty message moves to page 218 instead of reporting, so the only report comes from
  // the second OK.
  EXPECT_EQ(dialog.pageHeights[1], std::make_pair(218, templateHeight + 145));
  EXPECT_EQ(dialog.pageHeights[3].first, 219);
  ASSERT_EQ(dialog.reports.size(), 1u);
  EXPECT_EQ(dialog.reports[0], std::make_pair(true, std::string("The cart page is empty.")));
  // Centred under the bar, 16 pixels above its bottom edge.
  const platform::Rect placed = dialog.GetWindowRect();
  EXPECT_EQ(placed.top, 101 - 16);
  // With a 400-pixel-wide dialog, for example, left = 100 + (790 - 400) / 2 = 295.
  EXPECT_EQ(placed.left, 100 + (790 - placed.Width()) / 2);
  parent.DestroyWindow();
}

// Each case opens a fresh parentless dialog on one page, runs a single step, and checks the
// DoModal result and any reports. On page 130, OK sends a non-problem report with the typed text,
// and "RadioNo" sends one with empty text. Esc cancels without a report.
TEST_F(QuestionDialogTest, AnswersByPage) {
  struct Case {
    int page;
    std::function<void(QuestionDialog&)> act;
    platform::INT_PTR result;
    std::vector<std::pair<bool, std::string>> reports;
  } cases[] = {
      {130, [](QuestionDialog& d) { d.SetElementValue("TextInput", "Done quickly"); d.ClickElement("ButtonOK"); },
       platform::IDOK, {{false, "Done quickly"}}},
      {130, [](QuestionDialog& d) { d.ChooseElement("RadioNo"); d.ClickElement("ButtonOK"); }, platform::IDOK, {{false, ""}}},
      {130, [](QuestionDialog& d) { d.OnKeys("esc"); }, platform::IDCANCEL, {}},
      {211, [](QuestionDialog& d) { d.ClickElement("ButtonOK"); }, platform::IDYES, {}},
      {211, [](QuestionDialog& d) { d.OnKeys("enter"); d.ClickElement("ButtonCancel"); }, platform::IDNO, {}},
      {216, [](QuestionDialog& d) { d.OnKeys("esc"); d.ClickElement("ButtonOK"); }, platform::IDYES, {}},
      {210, [](QuestionDialog& d) { d.OnKeys("enter"); }, platform::IDOK, {}},
      {217, [](QuestionDialog& d) { d.ClickElement("ButtonOK"); }, platform::IDOK, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.page);
    QuestionDialog dialog(c.page, nullptr);
    // Both calls of a case run inside one step, so they run in the same UI task.
    EXPECT_EQ(Run(dialog, {[&] { c.act(dialog); }}), c.result);
    EXPECT_EQ(dialog.reports, c.reports);
    // Clears the shared desktop between cases, because every dialog in the loop uses it.
    platform::Desktop::Instance().Reset();
  }
}

}  // namespace
