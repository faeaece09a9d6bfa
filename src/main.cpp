#include <cstring>
#include <exception>

#include "app/Main.hpp"
#include "base/Limits.hpp"
#include "editor/shell/Editor.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/ErrorBox.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/TraceLog.hpp"

namespace {

// A player's terminal gets the warnings and errors; the whole trace goes to the state folder's log, unless
// --trace asks for all of it on standard output.
void routeTrace(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--trace") == 0) return;
  std::string why;
  // At its limit the log moves once to trace.log.1: the folder never holds more than twice the limit.
  const auto log = platform::system::traceToLog(platform::system::TraceLog::stateFolder("CopyofMOBRA"), &why,
                                                core::limits::TRACE_LOG_BYTES.max, 1);
  if (log.empty())
    TRACE("Warning: cannot write the trace log (" + why + "); the whole trace stays on standard output");
  else
    TRACE("trace log: " + log.string());
}

}  // namespace

int main(int argc, char** argv) {
  // Started again by itself to show a fatal error's box.
  if (const auto code = platform::app::ErrorBox::main(argc, argv)) return *code;
  routeTrace(argc, argv);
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
