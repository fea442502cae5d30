/*
 * Runs the movie tool as a shell command on a movie that SetUp writes, and checks its text output
 * and the files it makes. ORVELL_MOVIE_TOOL gives the tool's path. Command captures output and
 * exit status, and KeyValues turns "key: value" lines into a map. The frame PNG is compared pixel
 * by pixel with the painted pictures kept in pictures. The sound, sheet and exports are checked by
 * size, width and stream layout. The exports are also decoded end to end with ffprobe and ffmpeg.
 * Each test gets a fresh directory and movie, removed in TearDown.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/components/FbrWriter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/movie/FrameEncoder.h"
#include "platform/movie/Painter.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

struct ToolRun {
  int status{-1};
  std::string out;  // standard output and error together
};

// Error output is merged into out through the shell. The status is pclose's wait status, so 0
// means the command exited with 0, and it stays -1 if popen fails.
ToolRun Command(const std::string& command) {
  ToolRun run;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
    run.status = ::pclose(pipe);
  }
  return run;
}

// Splits each line at its first separator and skips lines without one; a repeated key keeps its
// last value. With ':' it also drops the space after it, so "frames: 30" gives "frames" → "30".
std::map<std::string, std::string> KeyValues(const std::string& text, char separator) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (const auto at = line.find(separator); at != std::string::npos)
      values[line.substr(0, at)] = line.substr(at + 1 + (separator == ':' ? 1 : 0));
  return values;
}

class MovieTool : public ::testing::Test {
protected:
  fs::path dir = fs::temp_directory_path() / ("orvell-movie-tool-" + std::to_string(::getpid()));
  std::string tool = ORVELL_MOVIE_TOOL;
  std::string movie = (dir / "movie.fbr").string();
  std::vector<Picture> pictures;

  void SetUp() override {
    fs::create_directories(dir);
    // Three seconds at 10 frames a second, a square moving over a screen, a tone all along.
    FbrWriter writer;
    ASSERT_TRUE(writer.Open(movie, "fps=10\nsampleRate=11025\nchannels=1\nbitsPerSample=16\n"));
    FrameEncoder encoder;
    for (int i = 0; i < 30; ++i) {
      Picture picture(320, 240, Rgb(0x2f, 0x6f, 0x8f));
      Painter painter(picture);
      painter.Fill(10 + i * 8, 100, 50 + i * 8, 140, Rgb(250, 200, 20));
      painter.Text(10, 10, "frame " + std::to_string(i), Rgb(255, 255, 255));
      // Frame i is stamped i × 100 ms, and its sound chunk is stamped at the end of that 100 ms.
      writer.WriteFrame(static_cast<std::uint32_t>(i * 100), encoder.Encode(picture));
      // Chunks alternate 1103 and 1102 samples: 15 × 1103 + 15 × 1102 = 33075, exactly 3 s at
      // 11025 a second.
      std::vector<std::int16_t> tone(1102 + (i % 2 == 0 ? 1 : 0));  // 11025 samples a second
      for (std::size_t s = 0; s < tone.size(); ++s) tone[s] = static_cast<std::int16_t>(8000 * std::sin(0.25 * static_cast<double>(s)));
      writer.WriteSound(static_cast<std::uint32_t>(i * 100 + 100), tone);
      pictures.push_back(picture);
    }
    ASSERT_TRUE(writer.Finish(3000));
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Out(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(MovieTool, InfoFrameSoundSheetAndExportWork) {
  const ToolRun info = Command(tool + " info " + movie);
  ASSERT_EQ(info.status, 0) << info.out;
  const auto values = KeyValues(info.out, ':');
  EXPECT_EQ(values.at("duration_ms"), "3000");
  EXPECT_EQ(values.at("frames"), "30");
  EXPECT_EQ(values.at("width"), "320");
  EXPECT_EQ(values.at("height"), "240");
  EXPECT_EQ(values.at("sound_ms"), "3000");
  EXPECT_EQ(values.at("complete"), "yes");

  ASSERT_EQ(Command(tool + " frame " + movie + " 1550 " + Out("f.png")).status, 0);
  const auto frame = Bitmap::LoadPng(Out("f.png"));
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->Width(), 320);
  for (const auto& [x, y] : {std::pair{130, 120}, std::pair{5, 5}, std::pair{300, 200}}) {
    const std::uint32_t want = pictures[15].At(x, y);  // the frame shown at 1550 ms
    // Unpacks the picture's 0xRRGGBB value into RGB() for the bitmap's pixel. The point (130, 120)
    // lies inside frame 15's square, which spans x 130 to 170.
    EXPECT_EQ(frame->GetPixel(x, y), RGB(want >> 16, (want >> 8) & 0xFF, want & 0xFF)) << x << "," << y;
  }

  ASSERT_EQ(Command(tool + " sound " + movie + " " + Out("s.wav")).status, 0);
  // A 44-byte header plus 2 bytes for each of the 33075 mono 16-bit samples.
  EXPECT_EQ(fs::file_size(Out("s.wav")), 44u + 2u * 33075);

  ASSERT_EQ(Command(tool + " sheet " + movie + " " + Out("sheet.png") + " 4").status, 0);
  const auto sheet = Bitmap::LoadPng(Out("sheet.png"));
  ASSERT_TRUE(sheet);
  EXPECT_GT(sheet->Width(), 2 * 320);

  for (const std::string kind : {"webm", "mp4"}) {
    const std::string out = Out("movie." + kind);
    const ToolRun exported = Command(tool + " export " + movie + " " + out);
    ASSERT_EQ(exported.status, 0) << exported.out;
    const ToolRun probe = Command("ffprobe -v error -show_entries stream=codec_type,width,height -of default=nw=1 " + out);
    EXPECT_EQ(probe.out, "codec_type=video\nwidth=320\nheight=240\ncodec_type=audio\n") << kind;
    for (const char* stream : {"v", "a"}) {
      // The stream's length as a player sees it: decoded to the end.
      const ToolRun decoded = Command("ffmpeg -v error -stats -i " + out + " -map 0:" + stream + " -f null - 2>&1 | tr '\\r' '\\n' | grep -o 'time=[0-9:.]*' | tail -1");
      // The last match looks like "time=00:00:03.00". The "time=" prefix is 5 characters and
      // "00:00:" another 6, so from index 11 on are the seconds, here 3.0.
      ASSERT_GE(decoded.out.size(), 16u) << decoded.out;
      const double seconds = std::stod(decoded.out.substr(11));
      EXPECT_NEAR(seconds, 3.0, 0.6) << kind << " " << stream;
    }
  }
}

TEST_F(MovieTool, RefusesWhatItCannotShowAndWarnsAboutACutMovie) {
  const std::string old = Out("old.fbr");
  {
    std::string bytes;
    std::ifstream in(movie, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // Byte 8 follows the 8-byte magic text and holds the format version.
    bytes[8] = 1;  // a version 1 movie: text frames
    std::ofstream(old, std::ios::binary) << bytes;
  }
  const ToolRun refused = Command(tool + " frame " + old + " 0 " + Out("x.png"));
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.out.find("is a version 1 movie: its frames are text, not pictures"), std::string::npos) << refused.out;

  // Losing the last 100 bytes still lets info exit with 0, but it must warn and report the movie
  // incomplete.
  fs::resize_file(movie, fs::file_size(movie) - 100);
  const ToolRun cut = Command(tool + " info " + movie);
  EXPECT_EQ(cut.status, 0);
  EXPECT_NE(cut.out.find("warning: " + movie + ": cut or damaged at offset "), std::string::npos) << cut.out;
  EXPECT_NE(cut.out.find("complete: no"), std::string::npos);
}

}  // namespace
