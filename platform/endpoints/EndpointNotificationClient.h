#pragma once
// Receives the changes of the endpoint set. The enumerator calls it on a notification thread of its
// own, one notification at a time.

#include <string>

#include "platform/endpoints/EndpointTypes.h"

namespace platform::endpoints {

class EndpointNotificationClient {
public:
  virtual ~EndpointNotificationClient() = default;
  virtual void onDeviceStateChanged(const std::wstring& id, DeviceState state) = 0;
  virtual void onDeviceAdded(const std::wstring& id) = 0;
  virtual void onDeviceRemoved(const std::wstring& id) = 0;
  // ID is empty when the direction has no default endpoint any more.
  virtual void onDefaultDeviceChanged(DataFlow flow, const std::wstring& id) = 0;
  virtual void onPropertyValueChanged(const std::wstring& id, PropertyKey key) = 0;
};

}  // namespace platform::endpoints
