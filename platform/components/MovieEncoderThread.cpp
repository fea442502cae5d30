/*
 * Hands recording items to a single encoder thread through a mutex-guarded queue. The Put* members
 * push items and wake Run, which pops them in order and writes each one with the lock released.
 * Pictures are counted in bytes and number when queued and released after writing. Written picture
 * buffers are kept as spares for reuse. Finish sets a flag and joins once Run has drained the
 * queue, and the destructor calls it.
 */
#include "platform/components/MovieEncoderThread.h"

#include <cstring>

namespace platform {

namespace {

// Four bytes per pixel: 1920x1080 takes 8294400 bytes.
std::size_t Bytes(const Picture& picture) { return picture.pixels.size() * sizeof(std::uint32_t); }

}  // namespace

MovieEncoderThread::MovieEncoderThread(FbrWriter& writer, std::function<void()> onFailure, std::size_t maxBytes)
    : m_writer(writer), m_onFailure(std::move(onFailure)), m_maxBytes(maxBytes), m_thread([this] { Run(); }) {}

MovieEncoderThread::~MovieEncoderThread() { Finish(); }

bool MovieEncoderThread::PutPicture(std::uint32_t timeMs, const Picture& picture, bool key) {
  Item item;
  {
    std::lock_guard lock(m_mutex);
    // While fewer than two pictures wait, any picture is accepted whatever its size; beyond that,
    // one is refused when it would push the queued bytes past the limit.
    if (m_queuedPictures >= 2 && m_queuedBytes + Bytes(picture) > m_maxBytes) return false;
    if (!m_spare.empty()) {
      item.picture = std::move(m_spare.back());
      m_spare.pop_back();
    }
    // The picture is charged inside the same lock as the check, so the test and the charge are one
    // step.
    m_queuedBytes += Bytes(picture);
    ++m_queuedPictures;
  }
  // Copied outside the lock; a spare of the same size takes it without allocating.
  item.picture.width = picture.width;
  item.picture.height = picture.height;
  item.picture.pixels.assign(picture.pixels.begin(), picture.pixels.end());
  item.kind = Item::Kind::kPicture;
  item.timeMs = timeMs;
  item.key = key;
  Put(std::move(item));
  return true;
}

void MovieEncoderThread::PutRepeat(std::uint32_t timeMs, bool key) {
  Item item;
  item.kind = Item::Kind::kRepeat;
  item.timeMs = timeMs;
  item.key = key;
  Put(std::move(item));
}

void MovieEncoderThread::PutSound(std::uint32_t timeMs, std::vector<std::int16_t> samples) {
  Item item;
  item.kind = Item::Kind::kSound;
  item.timeMs = timeMs;
  item.samples = std::move(samples);
  Put(std::move(item));
}

void MovieEncoderThread::PutMarker(const char (&tag)[5], std::uint32_t timeMs) {
  Item item;
  item.kind = Item::Kind::kMarker;
  item.timeMs = timeMs;
  std::memcpy(item.tag, tag, sizeof item.tag);
  Put(std::move(item));
}

void MovieEncoderThread::Put(Item item) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(item));
  }
  m_changed.notify_all();
}

bool MovieEncoderThread::Failed() const {
  std::lock_guard lock(m_mutex);
  return m_failed;
}

std::uint32_t MovieEncoderThread::FastFrames() const {
  std::lock_guard lock(m_mutex);
  return m_fastFrames;
}

void MovieEncoderThread::Finish() {
  {
    std::lock_guard lock(m_mutex);
    m_finishing = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void MovieEncoderThread::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // Wakes on a new item or on Finish; items still queued at Finish are written before the thread
    // returns.
    m_changed.wait(lock, [this] { return !m_queue.empty() || m_finishing; });
    if (m_queue.empty()) return;
    Item item = std::move(m_queue.front());
    m_queue.pop_front();
    // Pictures still waiting behind this one: the encoder is behind.
    const bool behind = m_queuedPictures > kFastAfter;
    const bool failed = m_failed;
    lock.unlock();
    if (!failed) Write(item, behind);
    // The writer's error is read after every item, because Write reports nothing itself.
    const bool nowFailed = !m_writer.WriteError().empty();
    lock.lock();
    m_failed = nowFailed;
    if (item.kind == Item::Kind::kPicture) {
      m_queuedBytes -= Bytes(item.picture);
      --m_queuedPictures;
      if (behind && !failed) ++m_fastFrames;
      // At most two spares are kept; PutPicture refills them, so a picture of the same size needs
      // no new allocation.
      if (m_spare.size() < 2) m_spare.push_back(std::move(item.picture));
    }
    // The callback runs only on the change to failure, so it runs once; the lock is released
    // around it so that it can call Failed.
    if (nowFailed && !failed && m_onFailure) {
      lock.unlock();
      m_onFailure();  // Failed() already answers true
      lock.lock();
    }
  }
}

void MovieEncoderThread::Write(Item& item, bool behind) {
  const auto effort = behind ? FrameEncoder::Effort::kFast : FrameEncoder::Effort::kStrong;
  switch (item.kind) {
    case Item::Kind::kPicture:
      m_writer.WriteFrame(item.timeMs, m_encoder.Encode(item.picture, item.key, effort));
      return;
    case Item::Kind::kRepeat:
      // A repeat before any picture has been encoded writes nothing.
      if (!m_encoder.HasPrevious()) return;
      // A key repeat re-encodes the previous picture in full; otherwise the encoder's repeat frame
      // is written.
      m_writer.WriteFrame(item.timeMs, item.key ? m_encoder.Encode(m_encoder.Previous(), true, effort) : m_encoder.EncodeRepeat());
      return;
    case Item::Kind::kSound:
      m_writer.WriteSound(item.timeMs, item.samples);
      return;
    case Item::Kind::kMarker: {
      char tag[5];
      // The tag is copied into a local array to match WriteMarker's reference-to-array parameter.
      std::memcpy(tag, item.tag, sizeof tag);
      m_writer.WriteMarker(tag, item.timeMs);
      return;
    }
  }
}

}  // namespace platform
