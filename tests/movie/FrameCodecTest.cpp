/*
 * Checks that pictures survive an encoder/decoder round trip exactly and that small changes make
 * small frames. Screen and Page paint test pictures with Painter. Each test feeds an encoder's
 * output, in order, to a decoder and compares the decoder's Current() with the source picture.
 * Both sides keep the previous picture between calls, so a frame after the first can only be
 * decoded after its predecessor. A decoder given a frame it cannot use refuses it and keeps its
 * old picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/movie/FrameDecoder.h"
#include "platform/movie/FrameEncoder.h"
#include "platform/movie/Painter.h"

namespace {

using namespace platform;

// Only boxX moves the red box, so Screen(…, 5) and Screen(…, 120) of one size differ in two
// separate regions of the picture.
Picture Screen(int width, int height, const std::string& text, int boxX) {
  Picture picture(width, height, Rgb(0x2f, 0x6f, 0x8f));
  Painter painter(picture);
  painter.Fill(boxX, 10, boxX + 50, 40, Rgb(200, 30, 30));
  painter.Text(3, 50, text, Rgb(255, 255, 255));
  return picture;
}

// A page of text lines and coloured boxes, scrolled down by SCROLL rows.
Picture Page(int scroll) {
  Picture picture(256, 480, Rgb(250, 250, 250));
  Painter painter(picture);
  for (int line = 0; line < 30; ++line) {
    const int y = 4 + line * 20 - scroll;
    painter.Text(4, y, "line " + std::to_string(line) + ": walking boots, size " + std::to_string(line * 7), Rgb(20, 20, 20));
    painter.Fill(200, y, 240, y + 16, Rgb(static_cast<std::uint8_t>(line * 8), 90, static_cast<std::uint8_t>(255 - line * 8)));
  }
  return picture;
}

TEST(FrameCodec, AScrolledPageCostsLittle) {
  FrameEncoder encoder;
  FrameDecoder decoder;
  const std::string first = encoder.Encode(Page(0));
  // Encoded against the encoder's copy of Page(0), so the decoder must decode first before this
  // frame.
  const std::string scrolled = encoder.Encode(Page(37));
  ASSERT_TRUE(decoder.Decode(first));
  ASSERT_TRUE(decoder.Decode(scrolled));
  EXPECT_EQ(decoder.Current(), Page(37));
  EXPECT_LT(scrolled.size() * 2, first.size());  // only the rows that came into view are new
}

TEST(FrameCodec, DecodesEverySequenceOfPicturesExactly) {
  // A key frame, a small change, no change, a change across tiles, a new size (a key frame again).
  const std::vector<Picture> pictures{Screen(200, 100, "Orvell", 5),   Screen(200, 100, "Orvell!", 5),
                                      Screen(200, 100, "Orvell!", 5),  Screen(200, 100, "Orvell!", 120),
                                      Screen(97, 61, "odd size", 20)};
  FrameEncoder encoder;
  FrameDecoder decoder;
  std::vector<std::size_t> sizes;
  for (const Picture& picture : pictures) {
    const std::string frame = encoder.Encode(picture);
    sizes.push_back(frame.size());
    std::string why;
    ASSERT_TRUE(decoder.Decode(frame, &why)) << why;
    EXPECT_EQ(decoder.Current(), picture);
  }
  EXPECT_LT(sizes[2], sizes[0]);  // an unchanged picture costs next to nothing
  // A repeat frame carries no new picture: decoding it leaves the last one, the 97 by 61 screen.
  ASSERT_TRUE(decoder.Decode(encoder.EncodeRepeat()));
  EXPECT_EQ(decoder.Current(), pictures.back());
}

TEST(FrameCodec, RefusesDamagedFramesAndFramesWithoutTheirPredecessor) {
  FrameEncoder encoder;
  const std::string key = encoder.Encode(Screen(64, 64, "a", 0));
  const std::string delta = encoder.Encode(Screen(64, 64, "b", 0));
  EXPECT_TRUE(FrameDecoder::IsKey(key));
  EXPECT_FALSE(FrameDecoder::IsKey(delta));

  FrameDecoder fresh;
  std::string why;
  EXPECT_FALSE(fresh.Decode(delta, &why));
  EXPECT_EQ(why, "frame needs a previous picture of its size");
  std::string damaged = key;
  // One byte flipped in the middle and the last three cut off, so the key frame is both damaged
  // and short.
  damaged[damaged.size() / 2] ^= 0x5A;
  damaged.resize(damaged.size() - 3);
  EXPECT_FALSE(fresh.Decode(damaged, &why));
  EXPECT_TRUE(fresh.Current().Empty());  // left as it was
}

}  // namespace
