/*
 * Fills buffers from getrandom unless the machine profile makes it fail, and shapes 16 such bytes
 * into a version 4 GUID with its registry text.
 */
#include "platform/system/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system/MachineProfile.h"

namespace platform {

bool CryptoRandom(std::span<std::byte> buffer) {
  if (Machine().random().fails) return false;
  size_t filled = 0;
  while (filled < buffer.size()) {
    // getrandom may fill fewer bytes than asked or be interrupted, so the loop asks again for the
    // rest and retries on EINTR.
    const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  return true;
}

std::optional<Guid> CreateGuid() {
  std::byte bytes[16];
  if (!CryptoRandom(bytes)) return std::nullopt;
  Guid guid;
  // Fields take the random bytes in host byte order; only the version and variant bits are fixed
  // afterwards.
  std::memcpy(&guid.data1, bytes, 4);
  std::memcpy(&guid.data2, bytes + 4, 2);
  std::memcpy(&guid.data3, bytes + 6, 2);
  std::memcpy(guid.data4, bytes + 8, 8);
  guid.data3 = static_cast<std::uint16_t>((guid.data3 & 0x0FFF) | 0x4000);  // version 4
  guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3F) | 0x80);  // variant 1
  return guid;
}

std::string GuidToRegistryText(const Guid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

}  // namespace platform
