// Radio buttons: groups by exact name, real clicks (the button's own listener first), the size taken from the
// label, and a list of members that no longer keeps dead buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/RadioButton.hpp"

namespace radio_button_test {

using com::corvix::components::Component;
using com::corvix::components::RadioButton;
using platform::events::Event;
using platform::events::Listener;

class RadioButtonTest : public testsupport::WidgetKitTest {
 protected:
  // Radios on the stage one under the other, 30 pixels apart from y 10; radio i is clicked at (15, 20 + 30 i).
  std::shared_ptr<RadioButton> add(const std::string& group, const std::string& label = "CHOICE") {
    const int y = 10 + 30 * static_cast<int>(radios_.size());
    auto radio = RadioButton::create(app_.stage(), 10, y, label, false, Listener([this](Event& e) {
                                       heard_.push_back(e.currentTargetAs<RadioButton>()->get_selected());
                                     }));
    radio->set_groupName(group);
    radios_.push_back(radio);
    Component::drawAll();
    return radio;
  }
  void clickRadio(std::size_t i) { pointer_.click(15, 20 + 30 * static_cast<int>(i)); }
  std::string states() const {
    std::string s;
    for (const auto& r : radios_) s += r->get_selected() ? 'x' : '.';
    return s;
  }

  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
  std::vector<std::shared_ptr<RadioButton>> radios_;
  std::vector<bool> heard_;
};

TEST_F(RadioButtonTest, AClickSelectsOneOfItsGroupByExactName) {
  for (const char* group : {"size", "size", "colour", "Size", "size"}) add(group);
  struct Step {
    std::size_t click;
    const char* states;
  };
  const Step steps[] = {
      {0, "x...."}, {1, ".x..."}, {2, ".xx.."}, {3, ".xxx."},  // other groups, "Size" among them, keep theirs
      {4, "..xxx"}, {4, "..xxx"},                              // a selected button stays selected
  };
  for (const Step& s : steps) {
    clickRadio(s.click);
    EXPECT_EQ(states(), s.states) << "after clicking " << s.click;
    EXPECT_EQ(radios_[s.click]->dotShown(), true);
  }
  EXPECT_EQ(heard_, std::vector<bool>(6, true)) << "the caller's listener sees the new selection";
  EXPECT_FALSE(radios_[0]->dotShown());
}

// Listens for clicks before the radio's own listener is registered, at the default priority.
class Early : public RadioButton {
 public:
  Early() {
    addEventListener(platform::events::MouseEvent::CLICK, Listener([this](Event&) { sawSelected = get_selected(); }));
  }
  bool sawSelected = false;
};

TEST_F(RadioButtonTest, ItsOwnClickListenerRunsAheadOfEarlierOnes) {
  const auto radio = com::corvix::components::makeWidget<Early>(app_.stage(), 10, 10);
  Component::drawAll();
  pointer_.click(15, 20);
  EXPECT_TRUE(radio->sawSelected);
}

TEST_F(RadioButtonTest, SelectionByCodeAndGroupRenames) {
  const auto a = add("g"), b = add("g"), c = add("other");
  b->set_selected(true);
  EXPECT_EQ(states(), ".x.");
  c->set_groupName("g");  // renaming clears nobody
  c->set_selected(true);
  EXPECT_EQ(states(), "..x");
  c->set_groupName("h");
  a->set_selected(true);
  EXPECT_EQ(states(), "x.x");
  a->set_selected(false);
  EXPECT_EQ(states(), "..x") << "deselecting leaves the group empty";
  EXPECT_TRUE(heard_.empty()) << "code sends no click";
}

TEST_F(RadioButtonTest, BuiltCheckedClearsTheDefaultGroupItIsBuiltIn) {
  const auto plain = RadioButton::create(nullptr, 0, 0, "A", true);
  const auto grouped = RadioButton::create(nullptr, 0, 0, "B", true);
  grouped->set_groupName("mine");
  EXPECT_FALSE(plain->get_selected());
  EXPECT_TRUE(grouped->get_selected());
  EXPECT_TRUE(grouped->dotShown());
  const auto third = RadioButton::create(nullptr, 0, 0, "C", true);
  EXPECT_TRUE(grouped->get_selected()) << "no longer in the default group";
}

TEST_F(RadioButtonTest, SizeFollowsTheLabelAtEveryDraw) {
  const auto radio = add("g", "A LONGER CHOICE");
  const auto& label = radio->get_labelWidget();
  EXPECT_EQ(radio->get_width(), label->get_width() + 22);
  EXPECT_EQ(radio->get_height(), 20);
  EXPECT_EQ(label->get_x(), 22);
  radio->setSize(300, 50);
  Component::drawAll();
  EXPECT_EQ(radio->get_width(), label->get_width() + 22);
  EXPECT_EQ(radio->get_height(), 20);
  clickRadio(0);  // the click area covers the label too
  pointer_.click(10 + 22 + static_cast<int>(label->get_width()) - 2, 20);
  EXPECT_EQ(heard_.size(), 2u);
}

TEST_F(RadioButtonTest, ButtonsThatAreGoneLeaveTheirGroup) {
  const auto kept = RadioButton::create(nullptr, 0, 0, "kept");
  std::weak_ptr<RadioButton> gone;
  {
    const auto selected = RadioButton::create(nullptr, 0, 0, "gone", true);
    gone = selected;
  }
  Component::drawAll();  // the draw queue lets go of it too
  EXPECT_TRUE(gone.expired()) << "the list of buttons keeps none alive";
  kept->set_selected(true);  // clears a group with a dead member
  EXPECT_TRUE(kept->get_selected());

  // Against the room the list already had: the tests before this one in the same process may have grown it.
  const std::size_t room = std::max<std::size_t>(RadioButton::buttons.capacity(), 16);
  for (int i = 0; i < 1000; ++i) {
    RadioButton::create();
    Component::drawAll();
  }
  EXPECT_LE(RadioButton::buttons.capacity(), room) << "dead members do not pile up";
  const auto later = RadioButton::create(nullptr, 0, 0, "later", true);
  EXPECT_FALSE(kept->get_selected()) << "live members still clear each other";
}

}  // namespace radio_button_test
