#include <exception>

#include "app/Editor.hpp"
#include "app/Main.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/ErrorBox.hpp"
#include "platform/assets/Assets.hpp"

int main(int argc, char** argv) {
  // Started again by itself to show a fatal error's box.
  if (const auto code = platform::app::ErrorBox::main(argc, argv)) return *code;
  try {
    Editor::install();
    platform::app::Application app;
    // The packaged asset library beside the executable.
    platform::assets::Assets::init();
    Main::launch(app.stage());
    const int code = app.run();
    // While the application is still there: the exit handlers would tear the windows down in no order.
    Editor::closeAll();
    return code;
  } catch (const std::exception& e) {
    // The window could not be made, or start-up failed before the loop ran.
    platform::app::Application::reportFatalError(e.what());
  } catch (...) {
    platform::app::Application::reportFatalError("unknown error");
  }
  return -1;
}
