/*
 * Builds a modeless dialog from a template holding a slider, a progress bar, a rich edit and two
 * radio buttons. It then checks that setters clamp values into range, that radio clicks run their
 * mapped commands and move the check, and that desktop snapshots show positions and visible text.
 */
#include <vector>

#include "DesktopFixture.h"
#include "platform/framework/Button.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/ProgressBar.h"
#include "platform/framework/RichEdit.h"
#include "platform/framework/Slider.h"

using namespace platform;

TEST_F(DesktopTest, ControlsKeepTheirValuesInRangeAndSnapshotsShowThem) {
  Dialog dialog(DialogTemplate{159, "Recording level", {},
                               {{ControlKind::Slider, 1051, "", {}},
                                {ControlKind::Progress, 1052, "", {}},
                                {ControlKind::RichEdit, 1072, "", {}},
                                {ControlKind::RadioButton, 1, "No", {}},
                                {ControlKind::RadioButton, 2, "Yes", {}}},
                               true});
  std::vector<int> clicked;
  dialog.MapCommand(1, [&] { clicked.push_back(1); });
  dialog.MapCommand(2, [&] { clicked.push_back(2); });
  ASSERT_TRUE(dialog.CreateModeless());

  auto* slider = dialog.Control<Slider>(1051);
  auto* progress = dialog.Control<ProgressBar>(1052);
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(progress, nullptr);
  // Returns null when the id exists but belongs to a control of another class.
  EXPECT_EQ(dialog.Control<Slider>(1052), nullptr);  // wrong class

  slider->SetRange(0, 65535);
  slider->SetPos(59535);
  // 70000 lies above the range, so the position is clamped to the maximum, 65535.
  slider->SetPos(70000);
  EXPECT_EQ(slider->GetPos(), 65535);
  progress->SetRange(1, 100);
  // A new range moves the position into it; here it becomes the minimum, 1.
  EXPECT_EQ(progress->GetPos(), 1);  // moved into the new range
  progress->SetPos(-3);
  EXPECT_EQ(progress->GetPos(), 1);
  // SetPos returns the previous position, which is 1 because -3 was clamped.
  EXPECT_EQ(progress->SetPos(57), 1);

  dialog.Control<RichEdit>(1072)->SetRtf("{\\rtf1 Your screen is {\\b not} being recorded right now.\\par}");
  dialog.Control<Button>(2)->Click();
  dialog.Control<Button>(1)->Click();
  EXPECT_EQ(clicked, (std::vector<int>{2, 1}));
  // Clicking button 1 after button 2 leaves only button 1 checked.
  EXPECT_TRUE(dialog.Control<Button>(1)->GetCheck());
  EXPECT_FALSE(dialog.Control<Button>(2)->GetCheck());

  const DesktopSnapshot snapshot = desktop().Snapshot();
  const WindowInfo* shownSlider = snapshot.FindControl(dialog.Handle(), 1051);
  ASSERT_NE(shownSlider, nullptr);
  EXPECT_EQ(shownSlider->position, 65535);
  EXPECT_EQ(snapshot.FindControl(dialog.Handle(), 1052)->position, 57);
  // The snapshot shows the rich edit's text without RTF markup, so "{\b not}" reads as "not".
  EXPECT_TRUE(snapshot.ShowsText("screen is not being recorded"));
  EXPECT_EQ(snapshot.Active(), snapshot.Find(dialog.Handle()));

  // Hiding the rich edit hides its text from the tester.
  dialog.Control<RichEdit>(1072)->ShowWindow(SW_HIDE);
  EXPECT_FALSE(desktop().Snapshot().ShowsText("being recorded"));
  dialog.DestroyWindow();
  // Destroying the dialog also removes its controls from the snapshot.
  EXPECT_TRUE(desktop().Snapshot().windows.empty());
}
