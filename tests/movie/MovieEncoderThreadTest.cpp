/*
 * Runs MovieEncoderThread over one FbrWriter and checks the file it leaves, read back with
 * FbrReader and decoded frame by frame. Calls go in order: the writer is opened, the thread is fed
 * and finished and then destroyed, and only then is the writer finished and the file read. Frame
 * times, key frames, sound and markers are checked against the order in which they were put.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/components/FbrReader.h"
#include "platform/components/FbrWriter.h"
#include "platform/components/MovieEncoderThread.h"
#include "platform/movie/FrameDecoder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// A 96 by 64 picture with a red 20 by 20 box in rows 10 to 29, starting at column left.
Picture Boxed(std::uint32_t background, int left) {
  Picture picture(96, 64, background);
  for (int y = 10; y < 30; ++y)
    for (int x = left; x < left + 20; ++x) picture.Row(y)[x] = Rgb(200, 30, 40);
  return picture;
}

TEST(MovieEncoderThread, WritesPicturesRepeatsSoundAndMarkersInTheOrderGiven) {
  // The process id in the name keeps test processes running at the same time from sharing one
  // file.
  const fs::path file = fs::temp_directory_path() / ("orvell-encoder-thread-" + std::to_string(::getpid()) + ".fbr");
  const std::vector<Picture> pictures{Boxed(Rgb(255, 255, 255), 5), Boxed(Rgb(255, 255, 255), 40), Boxed(Rgb(10, 20, 30), 40)};
  FbrWriter writer;
  ASSERT_TRUE(writer.Open(file.string(), "fps=10\nsampleRate=11025\n"));
  {
    // A bound smaller than one picture: two still fit, and the thread drains them in order.
    MovieEncoderThread encoder(writer, {}, 1);
    encoder.PutRepeat(0, false);  // nothing before it: not written
    ASSERT_TRUE(encoder.PutPicture(0, pictures[0], true));
    encoder.PutSound(100, std::vector<std::int16_t>(1102, 5));
    encoder.PutRepeat(100, false);
    encoder.PutMarker("PAUS", 100);
    encoder.PutMarker("RESU", 100);
    while (!encoder.PutPicture(200, pictures[1], false)) {}  // waits for room, as a test may
    while (!encoder.PutPicture(300, pictures[2], false)) {}
    // The repeat at 400 ms asks for a key frame, so it must be written whole.
    encoder.PutRepeat(400, true);
    encoder.Finish();
    EXPECT_FALSE(encoder.Failed());
  }
  // Runs after the encoder's block has closed, so the thread has stopped writing to this writer.
  ASSERT_TRUE(writer.Finish(500));

  const auto movie = FbrReader::Read(file.string());
  fs::remove(file);
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->frames.size(), 5u);
  // Frames at 0, 100, 200, 300 and 400 ms: the repeat at 100 shows pictures[0] again and the
  // repeat at 400 shows pictures[2]. The repeat at 0 wrote nothing, which makes five frames.
  const std::vector<const Picture*> expected{&pictures[0], &pictures[0], &pictures[1], &pictures[2], &pictures[2]};
  FrameDecoder decoder;
  for (std::size_t i = 0; i < movie->frames.size(); ++i) {
    // Each frame keeps the time it was put with, 100 ms apart.
    EXPECT_EQ(movie->frames[i].timeMs, 100u * i);
    ASSERT_TRUE(decoder.Decode(movie->frames[i].data));
    EXPECT_TRUE(decoder.Current() == *expected[i]) << "frame " << i;
  }
  EXPECT_TRUE(FrameDecoder::IsKey(movie->frames[0].data));
  EXPECT_FALSE(FrameDecoder::IsKey(movie->frames[1].data));
  EXPECT_TRUE(FrameDecoder::IsKey(movie->frames[4].data));  // the repeat asked to be a key frame
  // The sound comes back as the one chunk put, 1102 samples of 5.
  EXPECT_EQ(movie->sound, std::vector<std::int16_t>(1102, 5));
  const std::vector<std::pair<std::string, std::uint32_t>> markers{{"PAUS", 100}, {"RESU", 100}};
  EXPECT_EQ(movie->markers, markers);
}

}  // namespace
