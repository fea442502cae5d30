#pragma once
// The sink for the recorder log component's events: every info, error and warning event becomes
// one line of the program log at level 200. Not reference counted; the owner (the main dialog)
// keeps it alive while it is connected. Events may arrive on any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/DispatchObject.h"

class CFBLog;

class CFBLogEvents : public platform::EventSink {
public:
  CFBLogEvents() = default;
  ~CFBLogEvents() override;  // disconnects first when still connected
  CFBLogEvents(const CFBLogEvents&) = delete;
  CFBLogEvents& operator=(const CFBLogEvents&) = delete;

  // Connects to LOG's IFBLogEvents; false when the component refuses (or is not created).
  bool Connect(const CFBLog& log);
  void Disconnect();
  bool IsConnected() const { return m_cookie != 0; }

  long OnAddInfoEvent(const std::string& text);
  long OnAddErrorEvent(const std::string& text);
  long OnAddWarningEvent(const std::string& text);

  platform::HRESULT InvokeEvent(platform::DISPID id, const std::vector<platform::Variant>& args,
                                platform::Variant& result) override;

private:
  std::shared_ptr<platform::DispatchObject> m_source;
  std::uint32_t m_cookie{0};
};
