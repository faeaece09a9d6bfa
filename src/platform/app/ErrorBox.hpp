#pragma once
// The fatal-error message box, shown by a process of its own: SDL's box runs a modal loop of its own (in a
// process it forks), during which the program would neither answer SIGTERM nor take the box along when
// killed. Here the program waits for the box while answering SIGTERM and SIGINT (which close the box), and
// the box process ends when the program does, however it ends.
#include <optional>
#include <string>
#include <vector>

namespace platform::app {

class ErrorBox {
 public:
  // The argument that makes the program show a box rather than run: `program --error-box TEXT`.
  static constexpr const char* ARGUMENT = "--error-box";

  // Shows the text in a box titled "Error" and waits until it is closed, or until SIGTERM or SIGINT arrives
  // (then the box is closed too). False when no box process could be started.
  static bool show(const std::string& text);
  // The program's entry when it was started to show a box: shows it and gives the exit code. None when the
  // arguments do not ask for a box (the program then runs as usual).
  static std::optional<int> main(int argc, char** argv);

  // The command of the box process before its text (tests); empty: this executable with ARGUMENT.
  static std::vector<std::string> command;
  // The box process of the last show, while it is up; 0 when none.
  static int boxProcess();
};

}  // namespace platform::app
