#pragma once
// Collects what a PC-sounds data callback receives: runs of converted data and of silence.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace audrel::testing {

class CaptureRecorder {
public:
  struct Delivery {
    bool silence;  // a null pointer
    std::uint64_t bytes;
  };

  static void callback(const void* data, std::uint64_t bytes, void* user) {
    auto* self = static_cast<CaptureRecorder*>(user);
    std::lock_guard lock(self->m_mutex);
    self->m_deliveries.push_back({data == nullptr, bytes});
    if (data) {
      const auto* p = static_cast<const std::byte*>(data);
      self->m_data.insert(self->m_data.end(), p, p + bytes);
    }
  }

  // Consecutive deliveries of the same kind joined, so that the test does not depend on how the
  // converter cuts its output.
  std::vector<Delivery> runs() const {
    std::lock_guard lock(m_mutex);
    std::vector<Delivery> joined;
    for (const auto& d : m_deliveries) {
      if (!joined.empty() && joined.back().silence == d.silence) {
        joined.back().bytes += d.bytes;
      } else {
        joined.push_back(d);
      }
    }
    return joined;
  }
  std::size_t deliveries() const {
    std::lock_guard lock(m_mutex);
    return m_deliveries.size();
  }
  // The converted data as 16-bit samples.
  std::vector<std::int16_t> samples() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::int16_t> out(m_data.size() / 2);
    std::memcpy(out.data(), m_data.data(), out.size() * 2);
    return out;
  }

private:
  mutable std::mutex m_mutex;
  std::vector<Delivery> m_deliveries;
  std::vector<std::byte> m_data;
};

inline bool operator==(const CaptureRecorder::Delivery& a, const CaptureRecorder::Delivery& b) {
  return a.silence == b.silence && a.bytes == b.bytes;
}

}  // namespace audrel::testing
