// The program's entry point and its one application object, constructed during static
// initialisation as the framework expects.
#include "app/COrvellApp.h"
#include "platform/framework/qt/MakeScreenView.h"
#include "platform/machine/AppMain.h"

COrvellApp theApp;

int main(int argc, char** argv) {
  // The views this program offers besides the text view.
  platform::ViewAdapters().Add("screen", &platform::qt::MakeScreenView);
  return platform::AppMain(argc, argv);
}
