/*
 * Gives the rest of the program the application object as COrvellAppBase, the type it expects.
 */
#include "app/core/COrvellAppBase.h"

COrvellAppBase& GetOrvellApp() { return static_cast<COrvellAppBase&>(*platform::Application::Current()); }
