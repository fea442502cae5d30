/*
 * Keeps one registry of view factories, built on first call.
 */
#include "platform/framework/View.h"

namespace platform {

AdapterSet<ViewFactory>& ViewAdapters() {
  static AdapterSet<ViewFactory> adapters;
  return adapters;
}

}  // namespace platform
