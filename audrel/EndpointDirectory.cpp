/*
 * Answers endpoint questions through the endpoints port; each query asks the port again and caches
 * nothing. An endpoint's id links its friendly names, found through its properties, to its legacy
 * wave-in number, found by matching the id with each wave-in device's function instance id, and to
 * that device's component type. fill() brings all of these together into the caller's fixed-size
 * record.
 */
#include "audrel/EndpointDirectory.h"

#include <algorithm>
#include <cstring>

#include "platform/endpoints/WideText.h"

namespace audrel {

namespace ep = platform::endpoints;

namespace {

// Folds only the ASCII letters A to Z; every other character is compared as it is.
wchar_t foldCase(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return foldCase(x) == foldCase(y); });
}

void copyName(const std::optional<std::wstring>& value, char (&field)[1024]) {
  // A missing property leaves the field unchanged, which fill() has already set to empty.
  if (!value) return;
  // Passes 1023, the field size less one byte for the terminator that memcpy also copies.
  const std::string text = ep::utf8FromWide(*value, sizeof field - 1);
  std::memcpy(field, text.c_str(), text.size() + 1);
}

}  // namespace

int EndpointDirectory::count(ep::DataFlow flow) const { return static_cast<int>(m_endpoints.activeEndpoints(flow).size()); }

std::optional<std::wstring> EndpointDirectory::at(ep::DataFlow flow, int index) const {
  const auto ids = m_endpoints.activeEndpoints(flow);
  // A negative index or one past the end gives no endpoint.
  if (index < 0 || static_cast<std::size_t>(index) >= ids.size()) return std::nullopt;
  return ids[static_cast<std::size_t>(index)];
}

std::optional<std::wstring> EndpointDirectory::find(const char* name, ep::DataFlow flow) const {
  if (!name || !*name) return m_endpoints.defaultEndpoint(flow);
  const std::wstring wanted = ep::wideFromUtf8(name);
  for (const auto& id : m_endpoints.activeEndpoints(flow)) {
    // The comparison is exact and case-sensitive, unlike the id matching in waveIdOf.
    if (m_endpoints.property(id, ep::PropertyKey::FriendlyName) == wanted) return id;
  }
  return std::nullopt;
}

int EndpointDirectory::waveIdOf(const std::wstring& id) const {
  const unsigned devices = m_endpoints.waveInDeviceCount();
  for (unsigned i = 0; i < devices; ++i) {
    const auto instanceId = m_endpoints.waveInFunctionInstanceId(i);
    // Devices without an instance id are skipped; the result is the device's position in the
    // wave-in list.
    if (instanceId && equalIgnoringCase(*instanceId, id)) return static_cast<int>(i);
  }
  return -1;
}

void EndpointDirectory::fill(const std::wstring& id, EndpointInfo& info) const {
  // Everything is cleared first, so missing properties leave empty names and an undefined
  // component type.
  info.deviceName[0] = info.sourceName[0] = info.fullName[0] = '\0';
  info.componentType = AUDREL_COMPONENT_TYPE_UNDEFINED;
  info.waveId = waveIdOf(id);
  copyName(m_endpoints.property(id, ep::PropertyKey::InterfaceFriendlyName), info.deviceName);
  copyName(m_endpoints.property(id, ep::PropertyKey::DeviceDescription), info.sourceName);
  copyName(m_endpoints.property(id, ep::PropertyKey::FriendlyName), info.fullName);
  // An endpoint without a wave-in device keeps the undefined component type.
  if (info.waveId < 0) return;
  const auto sources = m_endpoints.waveInSourceComponentTypes(static_cast<unsigned>(info.waveId));
  // Only the first source's component type is reported.
  if (sources && !sources->empty()) info.componentType = static_cast<std::int32_t>(sources->front());
}

}  // namespace audrel
