#pragma once
// The label class of the behaviour-graph window's title: a kit label that builds exactly what a label does.
#include <memory>
#include <string>

#include "widgets/components/Label.hpp"

namespace ui {

class TitleLabel : public com::corvix::components::Label {
 public:
  static std::shared_ptr<TitleLabel> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const std::string& text = "");
  explicit TitleLabel(std::string text);  // use create()

 protected:
  void addChildren() override;
};

}  // namespace ui
