#pragma once
// What a simulated render endpoint plays, as loopback capture hears it: a list of segments, each
// a tone (sound for a while, cut into packets) or a pause (nothing plays, so no packets come).
// Packets of a tone segment carry the segment's flags, and can report positions shifted by a skew
// (a wrong time stamp). Time 0 is the moment the capture stream starts.
//
//   RenderScript script;
//   script.tone(440.0, 50).pause(300).tone(440.0, 50, 0.5, packet_flag::kDataDiscontinuity);

#include <cstdint>
#include <vector>

namespace platform::endpoints {

class RenderScript {
public:
  struct Segment {
    enum class Kind { Tone, Pause };
    Kind kind{Kind::Tone};
    std::int64_t duration{0};  // 100-ns units
    double frequency{440.0};   // Hz; 0 gives digital silence
    double amplitude{0.5};     // 0.0 … 1.0
    std::uint32_t flags{0};    // packet_flag::… on every packet of the segment
    std::int64_t positionSkew{0};  // added to the reported positions, 100-ns units
  };

  RenderScript& tone(double frequency, std::int64_t milliseconds, double amplitude = 0.5, std::uint32_t flags = 0,
                     std::int64_t skewMilliseconds = 0);
  RenderScript& pause(std::int64_t milliseconds);
  RenderScript& add(const Segment& segment);

  const std::vector<Segment>& segments() const { return m_segments; }
  std::int64_t length() const;  // one pass, 100-ns units

  bool loop{false};                           // start again after the last segment
  std::int64_t packetDuration{100'000};       // 10 ms, 100-ns units

private:
  std::vector<Segment> m_segments;
};

}  // namespace platform::endpoints
