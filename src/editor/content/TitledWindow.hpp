#pragma once
// A content window of the editor at its full size, its title shown inside and an OK button that closes it.
// The levels and settings windows are this for now; their rows come with them.
#include <memory>
#include <string>

#include "widgets/PopUp.hpp"

namespace ui {

class TitledWindow : public PopUp {
 public:
  TitledWindow(double width, double height, const std::string& title);  // use a subclass's create()

  // The title at the top left, OK at the bottom right.
  void buildTitled();
  void onOk();

 private:
  std::string heading_;
};

// A window of the toolbar's: the given kind, built at its size in the parent.
template <class W>
std::shared_ptr<W> makeTitledWindow(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                    double xpos, double ypos) {
  auto window = com::corvix::components::makeWidget<W>(parent, xpos, ypos);
  window->buildTitled();
  return window;
}

}  // namespace ui
