// The wizard in the running program: a computer whose sound card has no microphone, where every
// run of the wizard ends on the "not heard" page and the tester cancels it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/OrvellRun.h"

namespace {

// One sound card whose recording destination has only a line input; the service is unreachable.
const char* const kNoMicrophone = R"json({
  "hosts": { "www.brindle.example": "127.0.0.1:1", "videos.brindle.example": "127.0.0.1:1",
             "info.brindle.example": "127.0.0.1:1", "tvr.brindle.example": "127.0.0.1:1" },
  "sound": {
    "mixers": [ { "name": "Card", "destinations": [
      { "name": "Recording Control", "type": "WaveIn",
        "sources": [ { "name": "Line In", "type": "Line",
                       "controls": [ { "type": "VOLUME", "name": "Line In Volume" } ] } ] } ] } ],
    "waveIn": [ { "name": "Card In", "mixer": 0 } ] } })json";

std::string CancelledRun(bool first) {
  std::string steps;
  if (first) steps += "wait-for page 107\nclick Continue_BLWizardDlg\n";
  steps += "wait-for page 187\nclick Continue_BLWizardDlg\n";
  steps += "wait-for page 192\nclick ButtonCancel\n";
  steps += "wait-for text Would you like to check your microphone again?\nanswer yes\n";
  return steps;
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

TEST(WizardRun, FiveCancelledRunsEndTheProgram) {
  OrvellRun run;
  run.SetMachine(kNoMicrophone);
  run.SetConfig("[misc]\nShowIntroDialog = false\n[logging]\nUploadDiagLogs = false\n");
  std::string script;
  for (int i = 0; i < 5; ++i) script += CancelledRun(i == 0);
  EXPECT_EQ(run.Run(script), 0) << run.errors();
  const auto log = run.LogMessages();
  EXPECT_EQ(Count(log, "COrvellDlg::OnStartWizard: wizDlg.DoModal result: -1"), 5);
  EXPECT_EQ(Count(log, "CBLWizardDlg::CBLWizardDlg"), 5);
  EXPECT_EQ(Count(log, "CBLWizardDlg::SoundLevelStart: No microphone to check at index 0 of 0."), 5);
  EXPECT_EQ(Count(log, "COrvellDlg::OnWizardComplete"), 0);
}

TEST(WizardRun, CancelThenRecordByTelephoneFinishesOffline) {
  OrvellRun run;
  run.SetMachine(kNoMicrophone);
  run.SetConfig("[misc]\nShowIntroDialog = false\n[logging]\nUploadDiagLogs = false\n");
  std::string script = CancelledRun(true);
  // The second run: record by telephone; offline, the wizard finishes without verification.
  script += "wait-for page 187\nclick Continue_BLWizardDlg\nwait-for page 192\nclick Continue_BLWizardDlg\n";
  script += "sleep 1\nclose\n";
  EXPECT_EQ(run.Run(script), 0) << run.errors();
  const auto log = run.LogMessages();
  EXPECT_EQ(Count(log, "COrvellDlg::OnStartWizard: wizDlg.DoModal result: -1"), 1);
  EXPECT_EQ(Count(log, "COrvellDlg::OnStartWizard: wizDlg.DoModal result: 1"), 1);
  EXPECT_EQ(Count(log, "COrvellDlg::OnWizardComplete"), 1);
}

}  // namespace
