/*
 * Keeps a process-wide set of live log components; construction and destruction add and remove
 * them. Report walks the set under the set's lock and calls each component's Fire, which takes
 * that component's lock. Fire does nothing while reporting is off.
 */
#include "platform/components/simulated/SimulatedLog.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace platform {

namespace {

struct LiveLogs {
  std::mutex mutex;
  std::set<SimulatedLog*> logs;
};

LiveLogs& Live() {
  static LiveLogs live;
  return live;
}

// The arguments are copies, so uppercasing them compares ids regardless of letter case.
bool SameId(std::string a, std::string b) {
  auto upper = [](std::string& s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  };
  upper(a);
  upper(b);
  return a == b;
}

}  // namespace

SimulatedLog::SimulatedLog() {
  std::lock_guard lock(Live().mutex);
  Live().logs.insert(this);
}

SimulatedLog::~SimulatedLog() {
  std::lock_guard lock(Live().mutex);
  Live().logs.erase(this);
}

HRESULT SimulatedLog::Invoke(DISPID id, DispatchKind kind, std::vector<Variant>& args, Variant& result) {
  if (id != 2 || kind != DispatchKind::Method) return DISP_E_MEMBERNOTFOUND;
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  std::lock_guard lock(m_mutex);
  // Any non-zero integer, or true, turns reporting on.
  m_enabled = VariantToInt(args[0]) != 0;
  result = std::monostate{};
  return S_OK;
}

HRESULT SimulatedLog::Advise(const std::string& interfaceId, EventSink& sink, std::uint32_t& cookie) {
  cookie = 0;
  if (!SameId(interfaceId, kEventInterfaceId)) return CONNECT_E_CANNOTCONNECT;
  std::lock_guard lock(m_mutex);
  // Cookies start at 1, so the 0 left by a failed Advise never names a connection.
  cookie = m_nextCookie++;
  m_sinks[cookie] = &sink;
  return S_OK;
}

HRESULT SimulatedLog::Unadvise(std::uint32_t cookie) {
  std::lock_guard lock(m_mutex);
  return m_sinks.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

void SimulatedLog::Fire(Kind kind, const std::string& text) {
  std::lock_guard lock(m_mutex);
  if (!m_enabled) return;
  const std::vector<Variant> args{text};
  for (const auto& [cookie, sink] : m_sinks) {
    Variant ignored;
    // The kind's value serves as the event's dispatch id.
    sink->InvokeEvent(static_cast<DISPID>(kind), args, ignored);
  }
}

void SimulatedLog::Report(Kind kind, const std::string& text) {
  std::lock_guard lock(Live().mutex);
  for (SimulatedLog* log : Live().logs) log->Fire(kind, text);
}

}  // namespace platform
