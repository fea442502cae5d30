/*
 * Bridges the log component's events into the program log: Connect registers this sink with the
 * component and remembers the source and cookie, Disconnect undoes it, and InvokeEvent routes each
 * incoming dispatch id through a fixed table to the matching handler. Connect must come after the
 * CFBLog is created, and the sink stays registered until Disconnect or destruction.
 */
#include "recording/CFBLogEvents.h"

#include "logging/Log.h"
#include "recording/CFBLog.h"

namespace {

// The event interface's members: dispatch id, handler, and the signature every handler has
// (one string argument, a 32-bit result).
struct EventEntry {
  platform::DISPID id;
  long (CFBLogEvents::*handler)(const std::string&);
};

// Unknown ids are answered by InvokeEvent with member-not-found, so adding an event means adding a
// row here.
constexpr EventEntry kEventMap[] = {
    {1, &CFBLogEvents::OnAddInfoEvent},
    {2, &CFBLogEvents::OnAddErrorEvent},
    {3, &CFBLogEvents::OnAddWarningEvent},
};

}  // namespace

CFBLogEvents::~CFBLogEvents() { Disconnect(); }

bool CFBLogEvents::Connect(const CFBLog& log) {
  // Dropping any earlier connection first keeps a second Connect from leaving the old registration
  // behind.
  Disconnect();
  const auto& source = log.Object();
  if (!source) return false;
  std::uint32_t cookie = 0;
  // A zero cookie counts as failure because zero is what IsConnected and Disconnect read as not
  // connected.
  if (platform::Failed(source->Advise(IID_IFBLogEvents, *this, cookie)) || cookie == 0) return false;
  m_source = source;
  m_cookie = cookie;
  return true;
}

void CFBLogEvents::Disconnect() {
  if (m_source && m_cookie != 0) m_source->Unadvise(m_cookie);
  m_source.reset();
  m_cookie = 0;
}

long CFBLogEvents::OnAddInfoEvent(const std::string& text) {
  Log(LOG_INFO, "CFBLogEvents::OnAddInfoEvent: " + text);
  return 0;
}

long CFBLogEvents::OnAddErrorEvent(const std::string& text) {
  Log(LOG_INFO, "CFBLogEvents::OnAddErrorEvent: " + text);
  return 0;
}

long CFBLogEvents::OnAddWarningEvent(const std::string& text) {
  Log(LOG_INFO, "CFBLogEvents::OnAddWarningEvent: " + text);
  return 0;
}

platform::HRESULT CFBLogEvents::InvokeEvent(platform::DISPID id, const std::vector<platform::Variant>& args,
                                            platform::Variant& result) {
  for (const EventEntry& entry : kEventMap) {
    if (entry.id != id) continue;
    // Each handler takes exactly one string, so any other argument count or type is a type
    // mismatch.
    if (args.size() != 1 || !std::holds_alternative<std::string>(args[0])) return platform::DISP_E_TYPEMISMATCH;
    result = static_cast<std::int32_t>((this->*entry.handler)(std::get<std::string>(args[0])));
    return platform::S_OK;
  }
  return platform::DISP_E_MEMBERNOTFOUND;
}
