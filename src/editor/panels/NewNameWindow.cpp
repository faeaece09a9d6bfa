/*
 * Builds a small dialog that asks for a name and a value kind and turns them into a tag. The open
 * function creates the window, places it, stores the callback and only then builds the widgets. OK
 * runs the callback while the fields can still be read, and the callback can ask the window for
 * the finished tag.
 */
#include "editor/panels/NewNameWindow.hpp"

#include <algorithm>
#include <utility>

#include "base/RunState.hpp"
#include "editor/forms/Form.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui::nodeproperties {

using com::corvix::components::ComboBox;
using com::corvix::components::HBox;
using com::corvix::components::InputText;
using com::corvix::components::Label;
using com::corvix::components::Style;
using com::corvix::components::VBox;
using platform::events::Event;
using platform::events::Listener;

NewNameWindow::NewNameWindow() : PopUp(WIDTH, HEIGHT, TITLE) {}

std::shared_ptr<NewNameWindow> NewNameWindow::open(const std::string& initialName,
                                                   std::function<void(NewNameWindow&)> onOk) {
  if (!RunState::overlay) {
    TRACE("ERROR: no overlay to show the \"New Name\" window on; no name is added");
    return nullptr;
  }
  auto window = com::corvix::components::makeWidget<NewNameWindow>(RunState::overlay, 0, 0);
  // Half the stage less half the window: on a stage 800 wide, x is 400 - 147 = 253. The plain
  // WIDTH and HEIGHT are the window's own.
  window->set_x(RunState::WIDTH / 2.0 - WIDTH / 2);
  window->set_y(RunState::HEIGHT / 2.0 - HEIGHT / 2);
  window->onOk_ = std::move(onOk);
  // Building is a separate step because it calls shared_from_this, which works only once a shared
  // pointer owns the window, so not in the constructor.
  window->build(initialName);
  return window;
}

void NewNameWindow::build(const std::string& initialName) {
  const auto box = VBox::create(std::static_pointer_cast<NewNameWindow>(shared_from_this()), 32, 32);
  box->set_spacing(16);
  Label::create(box, 0, 0, "Name");
  newName = InputText::create(box, 0, 0, initialName);
  newName->setSize(230, 32);
  Label::create(box, 0, 0, "Type:");
  auto kinds = platform::Dynamic::makeList();
  for (const auto& kind : forms::valueKinds()) kinds->push_back(platform::Dynamic(kind.caption));
  // The starting text "Number" matches what typeWord returns while no item is selected, so an
  // untouched picker yields the kind it shows.
  type = ComboBox::create(box, 0, 0, "Number", kinds, 230, 32);
  const auto buttons = HBox::create(box);
  buttons->set_spacing(10);
  // The window holds its buttons, and they hold these listeners. A shared pointer captured here
  // would close a cycle and keep the window alive for good.
  const std::weak_ptr<NewNameWindow> weakSelf = std::static_pointer_cast<NewNameWindow>(shared_from_this());
  cancelBtn = CustomButton::create(buttons, 0, 0, "Cancel", Listener([weakSelf](Event&) {
                                     if (const auto self = weakSelf.lock()) self->close();
                                   }),
                                   110, 32, Style::medSlices);
  okBtn = CustomButton::create(buttons, 0, 0, "OK", Listener([weakSelf](Event&) {
                                 if (const auto self = weakSelf.lock()) self->ok();
                               }),
                               110, 32);
}

void NewNameWindow::ok() {
  // The callback or close may drop the last outside reference; this one keeps the window alive
  // until the function returns.
  const auto keep = shared_from_this();
  if (onOk_) onOk_(*this);
  close();
}

std::string NewNameWindow::name() const {
  std::string typed = newName ? newName->get_text() : std::string();
  std::replace(typed.begin(), typed.end(), ':', '.');
  return typed;
}

std::string NewNameWindow::typeWord() const {
  const auto chosen = type ? type->get_selectedItem() : platform::Dynamic();
  if (chosen.isNull()) return "Number";
  std::string word = chosen.toText();
  // Kind words in a tag carry no blanks: a caption "Text List" would become "TextList".
  std::erase(word, ' ');
  return word;
}

std::optional<std::string> NewNameWindow::tag() const {
  const std::string typed = name();
  // Compared after the colons were replaced, and only an exact match is refused. A typed "Speed:1"
  // with the kind Number gives "Speed.1:Number".
  if (typed == NEW_LABEL) return std::nullopt;
  return typed + ":" + typeWord();
}

}  // namespace ui::nodeproperties
