#include "ui/widgets/DrawTransparent.h"

using namespace platform;

void DrawTransparent(DeviceContext& dc, CBLBitmap& bitmap, int x, int y) {
  DeviceContext bitmapDC = DeviceContext::CreateCompatibleDC(dc);
  bitmapDC.SelectObject(&bitmap);
  const Size size = bitmapDC.DPtoLP(bitmap.GetSize());

  DeviceContext backDC = DeviceContext::CreateCompatibleDC(dc);
  DeviceContext objectDC = DeviceContext::CreateCompatibleDC(dc);
  DeviceContext memDC = DeviceContext::CreateCompatibleDC(dc);
  DeviceContext saveDC = DeviceContext::CreateCompatibleDC(dc);
  Bitmap back(size.cx, size.cy, true);     // the inverted mask
  Bitmap object(size.cx, size.cy, true);   // the mask: white where the bitmap is transparent
  Bitmap mem(size.cx, size.cy);            // the work area
  Bitmap save(size.cx, size.cy);           // the bitmap as it was
  backDC.SelectObject(&back);
  objectDC.SelectObject(&object);
  memDC.SelectObject(&mem);
  saveDC.SelectObject(&save);
  bitmapDC.SetMapMode(dc.GetMapMode());

  saveDC.BitBlt(0, 0, size.cx, size.cy, bitmapDC, 0, 0, SRCCOPY);

  const COLORREF oldBk = bitmapDC.SetBkColor(bitmap.GetTransparentColor());
  objectDC.BitBlt(0, 0, size.cx, size.cy, bitmapDC, 0, 0, SRCCOPY);
  bitmapDC.SetBkColor(oldBk);

  backDC.BitBlt(0, 0, size.cx, size.cy, objectDC, 0, 0, NOTSRCCOPY);

  memDC.BitBlt(0, 0, size.cx, size.cy, dc, x, y, SRCCOPY);
  // Mono → colour maps white to the background and black to the text colour: keep those the
  // classic white and black so the masks AND as masks.
  memDC.SetBkColor(RGB(255, 255, 255));
  memDC.SetTextColor(RGB(0, 0, 0));
  bitmapDC.SetBkColor(RGB(255, 255, 255));
  bitmapDC.SetTextColor(RGB(0, 0, 0));
  memDC.BitBlt(0, 0, size.cx, size.cy, objectDC, 0, 0, SRCAND);
  bitmapDC.BitBlt(0, 0, size.cx, size.cy, backDC, 0, 0, SRCAND);
  memDC.BitBlt(0, 0, size.cx, size.cy, bitmapDC, 0, 0, SRCPAINT);

  dc.BitBlt(x, y, size.cx, size.cy, memDC, 0, 0, SRCCOPY);
  bitmapDC.BitBlt(0, 0, size.cx, size.cy, saveDC, 0, 0, SRCCOPY);
  bitmapDC.SetBkColor(oldBk);
  // The bitmaps and DCs end with this scope.
}
