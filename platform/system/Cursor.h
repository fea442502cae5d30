#pragma once
// The mouse cursor as the program sees it: its shape, its position and the rectangle it is
// confined to. On the headless desktop this is state of the process that tests can read; nothing
// moves the pointer of a real display.
//
// Threading: any thread; each call is atomic.

#include <optional>

namespace platform {

enum class CursorShape { Arrow, Wait };

struct CursorRect {
  int left{0};
  int top{0};
  int right{0};
  int bottom{0};
  bool operator==(const CursorRect&) const = default;
};

struct CursorPoint {
  int x{0};
  int y{0};
};

void SetCursorShape(CursorShape shape);
CursorShape GetCursorShape();
CursorPoint GetCursorPos();
void SetCursorPos(CursorPoint point);
// The rectangle the cursor is held in; nullopt when it may move over the whole screen.
std::optional<CursorRect> GetClipCursor();
// Confines the cursor to RECT, or frees it with nullopt.
void ClipCursor(std::optional<CursorRect> rect);

}  // namespace platform
