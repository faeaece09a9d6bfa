// The editor on the packaged sample game, started the way a web page hosts it: a run folder beside the
// executable (build/editor-run/) whose configuration names a local game server, that server on 127.0.0.1
// answering from the game's packaged answer files, and a test page bridge, so start-up takes the web road
// (not play-only, online, with the right to save). It starts in play mode; Escape switches to the editor
// and back. What the editor posts is kept in the run folder's saves.log, every request in requests.log.
//
//   editor-launcher [--seconds N] [--run DIR]
//
// It stops when its window closes, or by itself after N seconds (default 7200).
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "app/Editor.hpp"
#include "app/Main.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "support/EditorRun.hpp"

namespace {

int usage() {
  std::cerr << "usage: editor-launcher [--seconds N] [--run DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 7200;
  const std::string gameDir = platform::assets::Assets::executableDir();
  std::string runDir = gameDir + "/editor-run";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = platform::system::num::parseFloat(argv[++i]);
      if (!(seconds > 0)) return usage();
    } else if (arg == "--run" && i + 1 < argc) {
      runDir = argv[++i];
    } else {
      return usage();
    }
  }
  try {
    editorrun::EditorRun run(gameDir, runDir);
    std::cout << "editor run folder: " << run.runDir() << "\ngame server: " << run.server().servicesURL()
              << "\nstops by itself after " << seconds << " s" << std::endl;
    // As src/main.cpp starts the program, on the run folder's packaged library.
    Editor::install();
    platform::app::Application app;
    platform::assets::Assets::init(run.runDir());
    Main::launch(app.stage());
    platform::app::setTimeout(
        [&app] {
          TRACE("editor launcher: time is up");
          app.exit(0);
        },
        seconds * 1000);
    const int code = app.run();
    std::cout << "requests: " << run.server().requests().size() << ", unanswered: " << run.server().notFound()
              << "\nrequests log: " << run.server().requestsLog() << "\nsaves log: " << run.server().savesLog()
              << std::endl;
    return code;
  } catch (const std::exception& e) {
    platform::app::Application::reportFatalError(e.what(), false);
  } catch (...) {
    platform::app::Application::reportFatalError("unknown error", false);
  }
  return 1;
}
