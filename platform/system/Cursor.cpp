/*
 * Keeps the cursor's shape, position and clip rectangle in one process-wide record behind a single
 * mutex. Each call locks it for one field; nothing is clamped, so a position outside the clip
 * rectangle is stored as given.
 */
#include "platform/system/Cursor.h"

#include <mutex>

namespace platform {
namespace {

struct CursorState {
  std::mutex mutex;
  CursorShape shape{CursorShape::Arrow};
  CursorPoint position{};
  std::optional<CursorRect> clip;
};

CursorState& State() {
  static CursorState state;
  return state;
}

}  // namespace

void SetCursorShape(CursorShape shape) {
  std::lock_guard lock(State().mutex);
  State().shape = shape;
}

CursorShape GetCursorShape() {
  std::lock_guard lock(State().mutex);
  return State().shape;
}

CursorPoint GetCursorPos() {
  std::lock_guard lock(State().mutex);
  return State().position;
}

void SetCursorPos(CursorPoint point) {
  std::lock_guard lock(State().mutex);
  State().position = point;
}

std::optional<CursorRect> GetClipCursor() {
  std::lock_guard lock(State().mutex);
  return State().clip;
}

void ClipCursor(std::optional<CursorRect> rect) {
  std::lock_guard lock(State().mutex);
  State().clip = rect;
}

}  // namespace platform
