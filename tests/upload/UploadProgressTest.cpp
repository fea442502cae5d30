// The progress check of ProgressFunc: what the bar, the percentage and the upload status show for a
// sequence of reports, with tick counts chosen by the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/upload/UploadProgress.h"

namespace {

// The check interval passed to each Report, counted in the same ticks as the "at" values.
constexpr std::uint32_t kCheck = 10000;

// Collects what the three View callbacks receive: bar positions, percentage texts, and a status
// for each check.
struct Shown {
  std::vector<int> positions;
  std::vector<std::string> percents;
  std::vector<std::string> statuses;  // "no progress" or "review"

  // The lambdas capture this, so a view must not outlive the Shown that made it.
  UploadProgress::View View() {
    return {[this](int p) { positions.push_back(p); }, [this](const std::string& t) { percents.push_back(t); },
            [this](bool none) { statuses.push_back(none ? "no progress" : "review"); }};
  }
};

// One Report call: the reported percent (-1 marks a new trial), the trial index, and the tick
// count when it was reported.
struct Call {
  float percent;
  int trial;
  std::uint32_t at;
};

struct Case {
  const char* name;
  std::uint32_t start;
  std::vector<Call> calls;
  std::vector<int> positions;
  std::vector<std::string> percents;
  std::vector<std::string> statuses;
};

// The bar takes the whole-number percent without a cap (20.7 gives 20, 150 gives 150), while the
// text is capped at 100 and shows the trial plus one. A check runs only when more than kCheck
// ticks have passed since the last one. At a check, an unchanged percent gives "no progress" and a
// changed one gives "review". A -1 report checks at once and leaves the bar alone.
TEST(UploadProgress, BarPercentageAndStatusFollowTheReports) {
  const Case cases[] = {
      {"quick reports make no check", 0, {{10, 0, 100}, {20.7f, 0, 200}}, {10, 20}, {"10% (1)", "20% (1)"}, {}},
      {"the percentage is capped at 100 and shows the trial plus one",
       0,
       {{100.4f, 2, 1}, {150, 2, 2}},
       {100, 150},
       {"100% (3)", "100% (3)"},
       {}},
      {"a new trial (-1) checks at once and keeps bar and percentage",
       0,
       {{40, 0, 1}, {-1, 1, 2}},
       {40},
       {"40% (1)", "40% (2)"},
       {"no progress"}},
      {"the same percent a check time apart is no progress; a changed one shows the review request again",
       0,
       {{30, 0, kCheck + 1}, {30, 0, 2 * kCheck + 2}, {31, 0, 3 * kCheck + 3}},
       {30, 30, 31},
       {"30% (1)", "30% (1)", "31% (1)"},
       {"review", "no progress", "review"}},
      {"exactly the check time is not yet a check", 0, {{5, 0, kCheck}}, {5}, {"5% (1)"}, {}},
      {"the check time counts across the tick count's wrap",
       0xFFFFFF00u,
       {{0, 0, 0xFFFFFF00u + kCheck + 1}},
       {0},
       {"0% (1)"},
       {"no progress"}},
  };
  // Every case starts from a fresh UploadProgress that has been reset to the case's start tick.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadProgress progress;
    progress.Reset(c.start);
    Shown shown;
    const auto view = shown.View();
    // In the wrap case, 0xFFFFFF00 + kCheck + 1 overflows to a small tick, but the unsigned
    // difference from the start is still kCheck + 1, one tick past the interval.
    for (const Call& call : c.calls) progress.Report(call.percent, call.trial, call.at, kCheck, view);
    EXPECT_EQ(shown.positions, c.positions);
    EXPECT_EQ(shown.percents, c.percents);
    EXPECT_EQ(shown.statuses, c.statuses);
  }
}

// After Reset, both values are zero and the check time is measured from the new start tick. A 0
// reported at 5 + kCheck + 1 is one tick past the interval, so it is checked and counts as no
// progress.
TEST(UploadProgress, ResetStartsOver) {
  UploadProgress progress;
  progress.Reset(0);
  Shown shown;
  progress.Report(80, 0, 1, kCheck, shown.View());
  progress.Reset(5);
  EXPECT_EQ(progress.CurrentValue(), 0.0f);
  EXPECT_EQ(progress.LastValue(), 0.0f);
  // A stalled start after the reset: 0 again, a check time later, is no progress.
  progress.Report(0, 0, 5 + kCheck + 1, kCheck, shown.View());
  EXPECT_EQ(shown.statuses, std::vector<std::string>{"no progress"});
}

}  // namespace
