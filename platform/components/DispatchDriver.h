#pragma once
// The caller's side of an automation object: holds the object and makes typed calls on it, turning
// a failing result into a DispatchException (the program's component wrappers derive from it).
//
//   platform::DispatchDriver driver;
//   if (!driver.CreateDispatch(kClassId)) ...          // no exception: creation reports by bool
//   driver.SetProperty(1, std::string("movie.fbr"));   // throws DispatchException on failure
//
// Threading: create, attach and release on one thread; calls may then come from any thread, as the
// object allows (see DispatchObject). Copies share the object.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/components/DispatchObject.h"

namespace platform {

class DispatchException : public std::runtime_error {
public:
  DispatchException(HRESULT code, DISPID member, const std::string& text);
  HRESULT Code() const { return m_code; }
  DISPID Member() const { return m_member; }

private:
  HRESULT m_code;
  DISPID m_member;
};

class DispatchDriver {
public:
  DispatchDriver() = default;
  virtual ~DispatchDriver() = default;

  // Creates the component CLASS_ID; false (and no object) when it cannot be created.
  bool CreateDispatch(const std::string& classId, const std::string& interfaceId = {});
  void AttachDispatch(std::shared_ptr<DispatchObject> object) { m_object = std::move(object); }
  void ReleaseDispatch() { m_object.reset(); }
  bool IsCreated() const { return m_object != nullptr; }
  const std::shared_ptr<DispatchObject>& Object() const { return m_object; }

  // Calls member ID; out arguments are written back into ARGS. Throws DispatchException when there
  // is no object or the call fails.
  Variant InvokeHelper(DISPID id, DispatchKind kind, std::vector<Variant>& args) const;
  Variant InvokeHelper(DISPID id, DispatchKind kind, std::vector<Variant>&& args = {}) const;
  Variant GetProperty(DISPID id) const { return InvokeHelper(id, DispatchKind::PropertyGet); }
  void SetProperty(DISPID id, Variant value) const;

private:
  std::shared_ptr<DispatchObject> m_object;
};

}  // namespace platform
