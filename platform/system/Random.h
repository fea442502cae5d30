#pragma once
// Cryptographic random bytes (getrandom) and GUIDs made from them. The machine profile can make
// generation fail, so that callers' failure paths can be reached.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Fills BUFFER; false when no random bytes could be had.
bool CryptoRandom(std::span<std::byte> buffer);

struct Guid {
  std::uint32_t data1{0};
  std::uint16_t data2{0};
  std::uint16_t data3{0};
  std::uint8_t data4[8]{};
};

// A new random (version 4) GUID; nullopt when random generation fails.
std::optional<Guid> CreateGuid();
// The registry form of a GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string GuidToRegistryText(const Guid& guid);

}  // namespace platform
