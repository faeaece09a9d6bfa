#include <exception>

#include "platform/app/Application.hpp"

int main() {
  try {
    platform::app::Application app;
    return app.run();
  } catch (const std::exception& e) {
    // The window could not be made: nothing ran yet.
    platform::app::Application::reportFatalError(e.what());
  } catch (...) {
    platform::app::Application::reportFatalError("unknown error");
  }
  return -1;
}
