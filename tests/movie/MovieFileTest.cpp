/*
 * Checks FbrReader on cut, foreign and unknown-version files, and DesktopPainter's drawing of a
 * DesktopSnapshot into a Picture. Scratch gives each test a directory of its own for the files it
 * writes. In the painter tests, child windows' rects are relative to the dialog's client area,
 * which lies inside the dialog's frame and below its caption. Each check compares painted pixels
 * with pixels of a known colour, or with another painting.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/components/simulated/DesktopPainter.h"
#include "platform/components/FbrReader.h"
#include "platform/components/FbrWriter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/movie/FrameEncoder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// A directory named with the process id under the temp directory; it is made on construction, and
// everything in it is removed on destruction.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("orvell-movie-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  std::string File(const std::string& name) const { return (dir / name).string(); }
};

TEST(FbrReader, ReadsACutMovieUpToItsLastWholeChunkAndNamesTheOffset) {
  Scratch scratch;
  const std::string file = scratch.File("cut.fbr");
  FrameEncoder encoder;
  std::uintmax_t wholeChunks = 0;
  {
    FbrWriter writer;
    ASSERT_TRUE(writer.Open(file, "fps=10\nsampleRate=11025\n"));
    writer.WriteFrame(0, encoder.Encode(Picture(64, 48, Rgb(1, 2, 3))));
    writer.WriteSound(100, std::vector<std::int16_t>(1102, 7));
    // The size after one frame and one sound chunk, taken while the writer is still open, is the
    // offset the reader's warning must later name.
    wholeChunks = fs::file_size(file);  // flushed at once: a killed recorder leaves this much
    writer.WriteFrame(100, encoder.Encode(Picture(64, 48, Rgb(4, 5, 6))));
  }
  // Ten bytes cut from the end must cost the last frame but keep the frame and sound before it.
  fs::resize_file(file, fs::file_size(file) - 10);

  const auto movie = FbrReader::Read(file);
  ASSERT_TRUE(movie);
  EXPECT_FALSE(movie->complete);
  EXPECT_EQ(movie->frames.size(), 1u);
  EXPECT_EQ(movie->sound.size(), 1102u);
  // 100 though the only frame kept is stamped 0, so the duration does not come from frame times
  // alone.
  EXPECT_EQ(movie->DurationMs(), 100u);
  EXPECT_NE(movie->warning.find("at offset " + std::to_string(wholeChunks)), std::string::npos) << movie->warning;
}

TEST(FbrReader, RefusesFilesItCannotRead) {
  Scratch scratch;
  struct Case {
    std::string bytes;
    std::string why;
  };
  // The movie's magic text followed by a version byte of 9, the number the expected message names.
  const std::string header = std::string("FBRMOVIE") + '\x09' + '\0' + ' ' + std::string(21, '\0');
  for (const Case& c : {Case{"not a movie at all, just some text", "is not a movie"},
                        Case{header, "movie format version 9 is not known to this program (it reads 1 to 2)"}}) {
    const std::string file = scratch.File("bad.fbr");
    // Each case overwrites the same bad.fbr before it is read.
    std::ofstream(file, std::ios::binary) << c.bytes;
    std::string why;
    EXPECT_FALSE(FbrReader::Read(file, &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(DesktopPainter, DrawsWindowsCaptionsAndControls) {
  DesktopSnapshot snapshot;
  WindowInfo dialog;
  dialog.handle = 1;
  dialog.kind = WindowKind::Dialog;
  dialog.text = "Orvell";
  dialog.shown = true;
  dialog.rect = {100, 50, 500, 250};
  dialog.children = {2, 3};
  WindowInfo button;
  button.handle = 2;
  button.parent = 1;
  button.kind = WindowKind::Button;
  button.text = "Record";
  button.shown = true;
  button.rect = {10, 10, 110, 40};
  WindowInfo progress = button;
  progress.handle = 3;
  progress.kind = WindowKind::Progress;
  // Position 50 of 100 over a bar from client x 10 to 210 fills it up to about x 110.
  progress.rangeMax = 100;
  progress.position = 50;
  progress.rect = {10, 60, 210, 80};
  snapshot.windows = {dialog, button, progress};
  snapshot.active = 1;

  const Picture picture = DesktopPainter::Paint(snapshot, 640, 400);
  const std::uint32_t background = picture.At(5, 5);
  const int f = DesktopPainter::kFrame;
  // Window rect (100, 50) plus the frame width, and the caption height on y, gives where child
  // rects start.
  const int clientX = 100 + f, clientY = 50 + f + DesktopPainter::kCaption;
  EXPECT_NE(picture.At(110, 60), background);                           // the caption bar
  // Client x 60 lies in the filled half of the progress bar and x 160 in the empty half, so their
  // colours must differ.
  EXPECT_NE(picture.At(clientX + 60, clientY + 70), picture.At(clientX + 160, clientY + 70));  // half filled
  // The caption's and the button's texts leave ink of their own colour.
  auto inked = [&](int left, int top, int right, int bottom, std::uint32_t paper) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += picture.At(x, y) != paper;
    return n;
  };
  // Inside the button's rect (10 to 110, 10 to 40), inset by 2, against the colour at its top-left
  // corner: more than 40 differing pixels means text was drawn.
  EXPECT_GT(inked(clientX + 12, clientY + 12, clientX + 108, clientY + 38, picture.At(clientX + 12, clientY + 12)), 40);
  // The dialog starts at (100, 50), so this corner of the screen must be plain background.
  EXPECT_EQ(inked(0, 0, 90, 40, background), 0);  // nothing outside the window
}


TEST(DesktopPainter, DrawsImageButtonsAndTheCountdownDigitOverItsImage) {
  // Images as the media buttons give them: a file, and a colour (0x00BBGGRR) left transparent.
  Scratch scratch;
  const std::string image = scratch.File("button.png");
  {
    // A 20 by 20 magenta image with a red 10 by 10 square in the middle.
    Bitmap bitmap(20, 20, false, RGB(255, 0, 255));
    for (int y = 5; y < 15; ++y)
      for (int x = 5; x < 15; ++x) bitmap.SetPixel(x, y, RGB(200, 40, 10));
    ASSERT_TRUE(bitmap.SavePng(image));
  }
  DesktopSnapshot snapshot;
  WindowInfo dialog;
  dialog.handle = 1;
  dialog.kind = WindowKind::Dialog;
  dialog.shown = dialog.usable = true;
  dialog.rect = {0, 0, 300, 200};
  dialog.children = {2, 3};
  WindowInfo button;
  button.handle = 2;
  button.parent = 1;
  button.kind = WindowKind::Button;
  button.shown = button.usable = true;
  button.rect = {10, 10, 30, 30};
  button.images = {image};
  button.transparentColor = RGB(255, 0, 255);
  WindowInfo countdown = button;
  countdown.handle = 3;
  countdown.kind = WindowKind::Window;
  countdown.rect = {100, 10, 140, 50};
  countdown.images = {image};
  // RGB() leaves the top byte zero, so 0xFFFFFFFF matches no pixel and the whole image is drawn.
  countdown.transparentColor = 0xFFFFFFFF;
  countdown.text = "3";
  countdown.textColor = static_cast<int>(RGB(224, 224, 0));
  snapshot.windows = {dialog, button, countdown};

  const Picture picture = DesktopPainter::Paint(snapshot, 320, 240);
  const int left = DesktopPainter::kFrame, top = DesktopPainter::kFrame + DesktopPainter::kCaption;
  // Client (60, 100) lies under no child window, so it shows the dialog's own face.
  const std::uint32_t face = picture.At(left + 60, top + 100);
  // The button starts at client x 10, so client 20 is image column 10, inside the red square
  // (columns 5 to 14).
  EXPECT_EQ(picture.At(left + 20, top + 20), Rgb(200, 40, 10));  // the image's middle
  EXPECT_EQ(picture.At(left + 11, top + 11), face);               // its transparent border
  // Client x 101 is column 1 of the countdown's image, in its magenta border.
  EXPECT_EQ(picture.At(left + 101, top + 11), Rgb(255, 0, 255));  // drawn whole: nothing transparent
  // The digit, in the countdown's colour: its ink is what the countdown without text lacks.
  snapshot.windows[2].text.clear();
  const Picture bare = DesktopPainter::Paint(snapshot, 320, 240);
  int inked = 0, yellowish = 0;
  for (int y = top + 10; y < top + 50; ++y)
    for (int x = left + 100; x < left + 140; ++x) {
      if (picture.At(x, y) == bare.At(x, y)) continue;
      ++inked;
      // The low byte is blue, as in the tool test's unpacking; yellow ink (224, 224, 0) has none,
      // so every changed pixel must lose blue.
      yellowish += (picture.At(x, y) & 0xFF) < (bare.At(x, y) & 0xFF);  // less blue: towards the yellow ink
    }
  EXPECT_GT(inked, 15);
  EXPECT_EQ(yellowish, inked);
}

}  // namespace
