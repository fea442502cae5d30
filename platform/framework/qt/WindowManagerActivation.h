#pragma once
// Asking the window manager to give a window the focus.
//
// The desktop model decides which of the program's windows is active; the screen view must make
// the X server agree. QWidget::activateWindow() asks as an ordinary application, and a window
// manager with focus-stealing prevention (openbox, for one) may refuse: a newly mapped window of
// the same program then keeps the keyboard, and a person's keys go to the wrong window.
// RequestActivation() sends the _NET_ACTIVE_WINDOW request the way a task bar does, which window
// managers honour. Without an X11 display (or without a window manager) it does nothing, and
// activateWindow() alone is enough. Call it on the UI thread.
class QWidget;

namespace platform::qt {

void RequestActivation(QWidget& window);

}  // namespace platform::qt
