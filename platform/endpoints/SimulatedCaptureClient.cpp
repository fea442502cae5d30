/*
 * Forwards packet requests and releases to a loopback stream it co-owns, so the stream outlives
 * the audio client that made it.
 */
#include "platform/endpoints/SimulatedCaptureClient.h"

#include "platform/endpoints/LoopbackStream.h"

namespace platform::endpoints {

SimulatedCaptureClient::SimulatedCaptureClient(std::shared_ptr<LoopbackStream> stream) : m_stream(std::move(stream)) {}

std::optional<CaptureClient::Packet> SimulatedCaptureClient::nextPacket() { return m_stream->nextPacket(); }

void SimulatedCaptureClient::releasePacket(std::uint32_t frames) { m_stream->releasePacket(frames); }

}  // namespace platform::endpoints
