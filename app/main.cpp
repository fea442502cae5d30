// The program's entry point and its one application object, constructed during static
// initialisation as the framework expects.
#include "app/COrvellApp.h"
#include "platform/framework/AppMain.h"
#include "platform/capture/x11/X11Recorder.h"
#include "platform/framework/qt/MakeScreenView.h"

COrvellApp theApp;

// The views this program offers besides the text view, and the recorder of a real screen.
int main(int argc, char** argv) {
  return platform::AppMain(argc, argv, {{"screen", &platform::qt::MakeScreenView}},
                           [] { return std::shared_ptr<void>(platform::X11Recorder::Install()); });
}
