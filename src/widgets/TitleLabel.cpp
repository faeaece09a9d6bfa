/*
 * Makes a label that adds nothing of its own: addChildren hands straight on to Label, and create
 * passes the text through makeWidget.
 */
#include "widgets/TitleLabel.hpp"

namespace ui {

std::shared_ptr<TitleLabel> TitleLabel::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               double xpos, double ypos, const std::string& text) {
  return com::corvix::components::makeWidget<TitleLabel>(parent, xpos, ypos, text);
}

TitleLabel::TitleLabel(std::string text) : Label(std::move(text)) {}

void TitleLabel::addChildren() { Label::addChildren(); }

}  // namespace ui
