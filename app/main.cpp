// The program's entry point and its one application object, constructed during static
// initialisation as the framework expects.
#include "app/COrvellApp.h"
#include "platform/machine/AppMain.h"

COrvellApp theApp;

int main(int argc, char** argv) { return platform::AppMain(argc, argv); }
