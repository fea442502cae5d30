#pragma once
// The simulated recorder log component. Once its reporting is switched on (method 2 with a
// non-zero value) it fires the recording components' diagnostic messages at the sinks connected to
// its event interface: dispatch id 1 info, 2 error, 3 warning, each with the message text.
// The recorder and the playback component report through Report when their own reporting
// property is set; every live log component with reporting on receives the message.
//
// Threading: any thread; events are fired on the thread that reports, under the component's lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/components/DispatchObject.h"

namespace platform {

class SimulatedLog : public DispatchObject {
public:
  static constexpr const char* kClassId = "{2AE289F8-4649-4A07-BD3A-57086BBCBA39}";
  static constexpr const char* kInterfaceId = "{E31FAF17-7139-4213-B37D-2DDF17CD34FA}";
  static constexpr const char* kEventInterfaceId = "{2927A153-9237-4EE6-B511-79A63A2FA916}";

  enum class Kind { Info = 1, Error = 2, Warning = 3 };

  SimulatedLog();
  ~SimulatedLog() override;

  HRESULT Invoke(DISPID id, DispatchKind kind, std::vector<Variant>& args, Variant& result) override;
  HRESULT Advise(const std::string& interfaceId, EventSink& sink, std::uint32_t& cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

  // Hands TEXT to every live log component whose reporting is on.
  static void Report(Kind kind, const std::string& text);

private:
  void Fire(Kind kind, const std::string& text);

  std::mutex m_mutex;
  bool m_enabled{false};
  std::map<std::uint32_t, EventSink*> m_sinks;
  std::uint32_t m_nextCookie{1};
};

}  // namespace platform
