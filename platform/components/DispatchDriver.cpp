/*
 * Carries a driver's calls to its automation object. CreateDispatch fills or clears the held
 * object, and every typed call goes through InvokeHelper. InvokeHelper turns a missing object or a
 * failing result code into a DispatchException that carries the code and the member id.
 */
#include "platform/components/DispatchDriver.h"

#include <cstdio>

#include "platform/components/ComponentRegistry.h"

namespace platform {

namespace {

std::string DescribeFailure(HRESULT code, DISPID member) {
  char text[96];
  // Example: member 7 failing with E_FAIL reads "dispatch member 7 failed with 0x80004005".
  std::snprintf(text, sizeof text, "dispatch member %d failed with 0x%08X", member, static_cast<unsigned>(code));
  return text;
}

}  // namespace

DispatchException::DispatchException(HRESULT code, DISPID member, const std::string& text)
    : std::runtime_error(text), m_code(code), m_member(member) {}

bool DispatchDriver::CreateDispatch(const std::string& classId, const std::string& interfaceId) {
  std::shared_ptr<DispatchObject> object;
  // On failure the previous object is dropped too, so IsCreated answers false afterwards.
  if (Failed(CreateInstance(classId, object, interfaceId))) {
    m_object.reset();
    return false;
  }
  m_object = std::move(object);
  return true;
}

Variant DispatchDriver::InvokeHelper(DISPID id, DispatchKind kind, std::vector<Variant>& args) const {
  if (!m_object) throw DispatchException(E_FAIL, id, "dispatch member called without an object");
  Variant result;
  const HRESULT hr = m_object->Invoke(id, kind, args, result);
  if (Failed(hr)) throw DispatchException(hr, id, DescribeFailure(hr, id));
  return result;
}

Variant DispatchDriver::InvokeHelper(DISPID id, DispatchKind kind, std::vector<Variant>&& args) const {
  // Forwards the temporary as an lvalue; out arguments written into it are lost with it, so
  // callers who need them use the lvalue overload.
  return InvokeHelper(id, kind, args);
}

void DispatchDriver::SetProperty(DISPID id, Variant value) const {
  std::vector<Variant> args{std::move(value)};
  InvokeHelper(id, DispatchKind::PropertyPut, args);
}

}  // namespace platform
