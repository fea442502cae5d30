/*
 * Checks the X11 screen grabber and recorder against a private X server that each test starts
 * before anything connects to it. RedWindow makes the server itself draw a red rectangle at a
 * known place and moves the pointer, so the grabbed pixels can be checked at fixed coordinates.
 * The recorder test runs CFBDorodizu.Record on a worker thread and polls the growing file with
 * FbrReader until three frames exist. It then stops the recorder, decodes every frame in order
 * with FrameDecoder, and checks the last picture.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PrivateXServer.h"
#include "platform/capture/x11/X11Recorder.h"
#include "platform/capture/x11/X11ScreenGrabber.h"
#include "platform/components/FbrReader.h"
#include "platform/movie/FrameDecoder.h"
#include "recording/CFBDorodizu.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Used both as the window's background pixel and as the RGB value expected from Picture::At.
constexpr std::uint32_t kRed = 0xFF0000;

// A plain red window at 40,30 of 100×80 on the test's own X server, drawn by the server itself.
class RedWindow {
public:
  // Owns the connection, which the destructor closes.
  explicit RedWindow(const std::string& display) : m_xcb(xcb_connect(display.c_str(), nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
    const xcb_window_t window = xcb_generate_id(m_xcb);
    // XCB takes values in the order of the mask bits: background pixel, then override-redirect.
    // Override-redirect keeps a window manager from moving the window.
    const std::uint32_t values[] = {kRed, 1};
    // Covers x 40..139 and y 30..109, the bounds probed by the pixel checks below.
    xcb_create_window(m_xcb, XCB_COPY_FROM_PARENT, window, screen->root, 40, 30, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(m_xcb, window);
    // Puts the pointer at 200,150, inside the 190..219 by 140..169 box searched later.
    xcb_warp_pointer(m_xcb, XCB_NONE, screen->root, 0, 0, 0, 0, 200, 150);
    std::free(xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr));  // round trip: all done
  }
  ~RedWindow() { xcb_disconnect(m_xcb); }

private:
  xcb_connection_t* m_xcb;
};

TEST(X11ScreenGrabber, GrabsTheScreenWithThePointer) {
  testsupport::PrivateXServer server({.width = 320, .height = 240});
  RedWindow window(server.display());
  X11ScreenGrabber grabber(server.display());
  std::string why;
  ASSERT_TRUE(grabber.Open(&why)) << why;
  Picture picture;
  // The first grab of an open grabber reports a change.
  ASSERT_EQ(grabber.Take(picture), ScreenSource::Grab::Changed);
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 240);
  EXPECT_EQ(picture.At(45, 35), kRed);
  // 139,109 is the window's last pixel, and 141,111 lies just outside it.
  EXPECT_EQ(picture.At(139, 109), kRed);
  EXPECT_NE(picture.At(141, 111), kRed);
  // The pointer is drawn where it was moved: its pixels differ from the background around it.
  int pointer = 0;
  // Counts pixels near the pointer that differ from the far corner at 300,230, which the window
  // does not cover.
  for (int y = 140; y < 170; ++y)
    for (int x = 190; x < 220; ++x) pointer += picture.At(x, y) != picture.At(300, 230);
  EXPECT_GT(pointer, 10);
}

TEST(X11ScreenGrabber, SaysWhyWhenThereIsNoDisplay) {
  // No server listens on :250, so Open must fail with that message, and a later Take reports
  // Failed.
  X11ScreenGrabber grabber(":250");
  std::string why;
  EXPECT_FALSE(grabber.Open(&why));
  EXPECT_EQ(why, "cannot open the X display :250");
  Picture picture;
  EXPECT_EQ(grabber.Take(picture), ScreenSource::Grab::Failed);
}

TEST(X11Recorder, RecordsTheRealScreenIntoTheMovie) {
  testsupport::PrivateXServer server({.width = 320, .height = 240});
  RedWindow window(server.display());
  // The returned value is held for the whole test.
  const auto installed = X11Recorder::Install(server.display());
  // The process id keeps concurrent runs from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("orvell-x11-" + std::to_string(::getpid()) + ".fbr");

  CFBDorodizu recorder;
  ASSERT_TRUE(recorder.CreateDispatch(CLSID_FBDorodizu));
  recorder.SetOutputFile(file.string());
  recorder.SetRecordSound(false);
  recorder.SetFrameRate(20);
  // Record runs until Stop is called from this thread.
  std::thread worker([&] { recorder.Record(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The file is read while still being written, up to ten seconds, until it holds at least three
  // frames.
  while (std::chrono::steady_clock::now() < deadline) {
    const auto movie = FbrReader::Read(file.string());
    if (movie && movie->frames.size() >= 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the recorder runs on real time
  }
  EXPECT_TRUE(recorder.Stop());
  worker.join();

  const auto movie = FbrReader::Read(file.string());
  fs::remove(file);
  ASSERT_TRUE(movie);
  // The movie must be marked complete once recording has stopped.
  EXPECT_TRUE(movie->complete);
  ASSERT_GE(movie->frames.size(), 3u);
  FrameDecoder decoder;
  // All frames go through one decoder, and Current() then holds the picture after the last one.
  for (const auto& frame : movie->frames) ASSERT_TRUE(decoder.Decode(frame.data));
  EXPECT_EQ(decoder.Current().width, 320);
  // 90,70 lies inside the red window.
  EXPECT_EQ(decoder.Current().At(90, 70), kRed);
}

}  // namespace
