/*
 * Forwards EnableLog to the component's dispatch id 2 as a method call with one 32-bit argument.
 */
#include "recording/CFBLog.h"

void CFBLog::EnableLog(int enable) const { InvokeHelper(2, platform::DispatchKind::Method, {std::int32_t{enable}}); }
