#pragma once
// Answers the library's questions about endpoints over the endpoints port: the active endpoints of
// a direction, an endpoint found by name, its legacy wave-in number and the record of its names.

#include <optional>
#include <string>

#include "audrel/audrel.h"
#include "platform/endpoints/EndpointEnumerator.h"

namespace audrel {

class EndpointDirectory {
public:
  explicit EndpointDirectory(platform::endpoints::EndpointEnumerator& endpoints) : m_endpoints(endpoints) {}

  int count(platform::endpoints::DataFlow flow) const;
  std::optional<std::wstring> at(platform::endpoints::DataFlow flow, int index) const;
  // The default endpoint for a null or empty NAME; otherwise the first active endpoint whose
  // friendly name is NAME (UTF-8), compared exactly.
  std::optional<std::wstring> find(const char* name, platform::endpoints::DataFlow flow) const;
  // The first wave-in device whose function instance id equals ID ignoring case; −1 when none.
  int waveIdOf(const std::wstring& id) const;
  void fill(const std::wstring& id, EndpointInfo& info) const;

private:
  platform::endpoints::EndpointEnumerator& m_endpoints;
};

}  // namespace audrel
