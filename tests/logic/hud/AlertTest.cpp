// The Alert block on a current level: who "click" answers, the pop-up's open and closed states through
// resets and rebuilds, its layout, and where the GPU draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/hud/Alert.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/text/TextField.hpp"
#include "render/RenderTestSupport.hpp"
#include "widgets/HUDButton.hpp"
#include "widgets/HUDWindow.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/Label.hpp"

namespace {

using logic::hud::Alert;
using platform::Dynamic;
using platform::events::MouseEvent;

constexpr std::int32_t kViewW = 640;
constexpr std::int32_t kViewH = 360;

class AlertBlockTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    world->set_viewWidth(kViewW);
    world->set_viewHeight(kViewH);
    cls = makeClass(43, "Door");
    first = place(cls, 1, 0, 0);
    second = place(cls, 2, 64, 0);
  }
  std::shared_ptr<Alert> alert(const Dynamic& record = Dynamic()) {
    return block<Alert>("logic.hud.Alert", cls, record);
  }
  static void press(const Alert& block) {
    block.ok->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::CLICK));
  }
  static bool shown(const Alert& block) { return block.comp && block.comp->get_visible(); }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<core::Entity> first;
  std::shared_ptr<core::Entity> second;
};

TEST_F(AlertBlockTest, TheButtonAnswersTheFirstShowOnceWithItsNumber) {
  auto block = alert();
  ASSERT_TRUE(block->window());
  EXPECT_TRUE(level->uiLayer->contains(block->comp));
  EXPECT_FALSE(shown(*block));  // built closed
  block->evaluate(first, 0, 7.0, std::nullopt, nullptr);
  block->evaluate(second, 0, 9.0, std::nullopt, nullptr);  // open: ignored
  EXPECT_TRUE(shown(*block));
  EXPECT_TRUE(probe->log.empty());  // "show" fires nothing itself
  press(*block);
  EXPECT_EQ(probe->log, std::vector<std::string>{"0:7"});
  EXPECT_EQ(probe->entities, std::vector<std::int32_t>{1});
  EXPECT_FALSE(shown(*block));
  // Closed: another press hides it again and fires nothing.
  press(*block);
  EXPECT_EQ(probe->log.size(), 1u);
  EXPECT_EQ(traced("ERROR: Something happened to our entity!"), 1u);
}

TEST_F(AlertBlockTest, HideClosesAndAnswersTheHidingSignalOpenOrNot) {
  auto block = alert();
  block->evaluate(second, 1, 3.0, std::nullopt, nullptr);
  EXPECT_EQ(probe->log, std::vector<std::string>{"0:3"});
  EXPECT_EQ(probe->entities, std::vector<std::int32_t>{2});
  block->evaluate(first, 0, 5.0, std::nullopt, nullptr);
  block->evaluate(second, 1, std::nullopt, std::nullopt, nullptr);
  EXPECT_FALSE(shown(*block));
  EXPECT_EQ(probe->log.back(), "0:0");
  EXPECT_EQ(probe->entities.back(), 2);

  block->evaluate(first, 4, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(traced("ERROR - unvalid index in Alert.eval()"), 1u);
  EXPECT_EQ(probe->log.size(), 2u);
}

TEST_F(AlertBlockTest, AResetClosesThePopUpAndLeavesItsButtonPressable) {
  auto block = alert();
  block->evaluate(first, 0, 5.0, std::nullopt, nullptr);
  logic::Node::resetAll(false);
  EXPECT_FALSE(shown(*block));
  EXPECT_FALSE(block->isOpen());
  EXPECT_TRUE(block->window()->get_mouseEnabled());  // in play too
  EXPECT_TRUE(block->window()->get_mouseChildren());
  press(*block);
  EXPECT_TRUE(probe->log.empty());
  block->evaluate(second, 0, 6.0, std::nullopt, nullptr);  // shows again
  EXPECT_TRUE(shown(*block));
}

// The class takes its HUD away while the pop-up waits (an entity of the class left the level) and builds it
// again: the new pop-up is open, so its button can answer and later "show"s are not swallowed.
TEST_F(AlertBlockTest, APopUpRebuiltWhileOpenComesBackOpen) {
  auto block = alert();
  block->evaluate(first, 0, 5.0, std::nullopt, nullptr);
  cls->removeUI();
  block->evaluate(second, 1, 1.0, std::nullopt, nullptr);  // no window: dropped
  EXPECT_TRUE(probe->log.empty());
  cls->refreshUI();
  ASSERT_TRUE(block->window());
  EXPECT_TRUE(shown(*block));
  press(*block);
  EXPECT_EQ(probe->log, std::vector<std::string>{"0:5"});
  EXPECT_EQ(probe->entities, std::vector<std::int32_t>{1});
  block->evaluate(second, 0, 2.0, std::nullopt, nullptr);
  EXPECT_TRUE(shown(*block));

  cls->removeUI();
  block->evaluate(second, 1, 1.0, std::nullopt, nullptr);
  cls->refreshUI();
  EXPECT_TRUE(shown(*block));  // still waiting for the second entity
}

// The pop-up holds its entity weakly; a press after the entity is gone closes it and fires nothing.
TEST_F(AlertBlockTest, AClickForAGoneEntityIsTracedNotFired) {
  auto block = alert();
  auto ghost = cls->createEntity(0, 0, false);
  ghost->set_id(9);
  block->evaluate(ghost, 0, 1.0, std::nullopt, nullptr);
  const std::weak_ptr<core::Entity> watch = ghost;
  ghost.reset();
  EXPECT_TRUE(watch.expired());
  press(*block);
  EXPECT_TRUE(probe->log.empty());
  EXPECT_EQ(traced("is gone; no click"), 1u);
  EXPECT_FALSE(shown(*block));
  block->evaluate(first, 0, 2.0, std::nullopt, nullptr);  // not stuck open
  press(*block);
  EXPECT_EQ(probe->log, std::vector<std::string>{"0:2"});

  // Cleaned but still referenced counts as gone too.
  block->evaluate(second, 0, 3.0, std::nullopt, nullptr);
  second->cleanup();
  press(*block);
  EXPECT_EQ(probe->log.size(), 1u);
  EXPECT_EQ(traced("is gone; no click"), 2u);
}

TEST_F(AlertBlockTest, TheWidestPartSizesThePopUpWithinTheViewAndItStaysCentred) {
  auto block = alert(Dynamic::record({{"comp_x", 300}, {"comp_y", -50}, {"header", "Title Message"},
                                      {"message", "Body"}, {"buttonLabel", "OK"}, {"bgColor", 0x202020},
                                      {"btnColor", 0x666666}, {"textColor", 0xCCCCCC}}));
  const auto centred = [&] {
    EXPECT_EQ(block->comp->get_x(), std::trunc(kViewW / 2.0 - block->comp->get_width() / 2));
    EXPECT_EQ(block->comp->get_y(), std::trunc(kViewH / 2.0 - Alert::HEIGHT / 2.0));
  };
  // The title, drawn at double size, is the widest part.
  const double title = std::trunc(block->_header->get_width() * 2);
  ASSERT_GT(title, block->_message->get_width());
  EXPECT_EQ(block->comp->get_width(), title + 2 * Alert::W_PAD);
  EXPECT_EQ(block->comp->get_height(), Alert::HEIGHT);
  centred();
  EXPECT_EQ(block->ok->get_label(), "OK");

  block->set_message(std::string(400, 'w'));  // wider than the view less 80
  EXPECT_EQ(block->comp->get_width(), kViewW - 80 + 2 * Alert::W_PAD);
  centred();
  block->comp->set_x(5);  // an editor drag
  block->evaluate(first, 0, 1.0, std::nullopt, nullptr);
  centred();
  // The button sits in the middle.
  EXPECT_EQ(block->ok->get_x(), std::trunc(block->comp->get_width() / 2) - std::trunc(block->ok->get_width() / 2));
  EXPECT_EQ(block->data().field("comp_x").toNumber(), block->comp->get_x());
}

TEST_F(AlertBlockTest, SettingsReachThePopUpAndAreSaved) {
  auto block = alert();
  EXPECT_EQ(block->get_header(), "Title Message");
  EXPECT_EQ(block->_message->get_text(), "Body Message");
  EXPECT_EQ(block->ok->get_label(), "Button Message");
  block->set_textColor(0x112233);
  EXPECT_EQ(block->_header->get_textField()->get_textColor(), 0x112233u);
  EXPECT_EQ(block->_message->get_textField()->get_textColor(), 0x112233u);
  block->set_buttonLabel(std::string("Leave"));
  EXPECT_EQ(block->ok->get_label(), "Leave");
  block->set_header(std::string("Done"));
  EXPECT_EQ(block->_header->get_text(), "Done");
  const auto saved = block->data();
  for (const char* key : {"header", "message", "buttonLabel", "bgColor", "btnColor", "textColor", "comp_x", "comp_y"})
    EXPECT_TRUE(saved.hasField(key)) << key;
  EXPECT_EQ(saved.field("header").toText(), "Done");
  EXPECT_EQ(saved.field("textColor").toNumber(), 0x112233);
}

// The body is the window's rounded panel, 20 below its top: found in the picture, it has equal margins left
// and right and sits where a centred 110-high window puts it.
TEST_F(AlertBlockTest, ThePopUpIsDrawnInTheMiddleOfTheView) {
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  constexpr std::uint32_t kBg = 0x3060C0;
  auto block = alert(Dynamic::record({{"comp_x", 20}, {"comp_y", 20}, {"header", "Hi"}, {"message", "Go on"},
                                      {"buttonLabel", "OK"}, {"bgColor", kBg}, {"btnColor", 0xFFFFFF},
                                      {"textColor", 0xFFFFFF}}));
  block->evaluate(first, 0, 1.0, std::nullopt, nullptr);
  com::corvix::components::Component::drawAll();
  const auto shot = rendertest::renderToBitmap(*block->comp, kViewW, kViewH, 0xFF000000);
  const auto nearColour = [](std::uint32_t got, std::uint32_t want) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 4) return false;
    return true;
  };
  int left = kViewW, right = -1, top = kViewH, bottom = -1;
  for (int y = 0; y < kViewH; ++y)
    for (int x = 0; x < kViewW; ++x)
      if (nearColour(shot->getPixel32(x, y), 0xFF000000u | kBg)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left);
  EXPECT_NEAR(left, kViewW - 1 - right, 1);
  EXPECT_NEAR(top, std::trunc(kViewH / 2.0 - Alert::HEIGHT / 2.0) + 20, 1);
  EXPECT_NEAR(bottom - top + 1, Alert::HEIGHT - 20, 1);
}

}  // namespace
