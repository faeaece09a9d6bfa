// The Cursor block and the pointer switch under it: "on" and "off" pass their signal on, a switch to the
// state the pointer is in does nothing, and every reset brings the pointer back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "logic/hud/Cursor.hpp"
#include "logic/triggers/TriggerLevel.hpp"
#include "platform/app/Mouse.hpp"
#include "widgets/UI.hpp"

namespace {

using logic::hud::Cursor;
using platform::app::Mouse;

class CursorBlockTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(42, "Pointer");
    entity = place(cls, 1, 0, 0);
    cursor = block<Cursor>("logic.hud.Cursor", cls);
  }
  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<core::Entity> entity;
  std::shared_ptr<Cursor> cursor;
};

TEST_F(CursorBlockTest, OnAndOffSwitchThePointerAndPassTheSignalOn) {
  ASSERT_TRUE(cursor);
  cursor->evaluate(entity, 1, 3.0, std::string("x"), nullptr);
  EXPECT_FALSE(Mouse::isVisible());
  EXPECT_FALSE(util::UI::get_cursorVisible());
  cursor->evaluate(entity, 0, 4.0, std::nullopt, nullptr);
  EXPECT_TRUE(Mouse::isVisible());
  EXPECT_EQ(probe->log, (std::vector<std::string>{"1:3", "0:4"}));

  cursor->evaluate(entity, 7, 1.0, std::nullopt, nullptr);
  EXPECT_EQ(traced("Invalid index in Cursor:7"), 1u);
  EXPECT_TRUE(Mouse::isVisible());
}

// The switch remembers the state it set: asking for that state again leaves the pointer alone.
TEST_F(CursorBlockTest, OffTwiceHidesThePointerOnce) {
  cursor->evaluate(entity, 1, 1.0, std::nullopt, nullptr);
  Mouse::show();  // shown behind the switch's back
  cursor->evaluate(entity, 1, 1.0, std::nullopt, nullptr);
  EXPECT_TRUE(Mouse::isVisible());
  cursor->evaluate(entity, 0, 1.0, std::nullopt, nullptr);
  cursor->evaluate(entity, 1, 1.0, std::nullopt, nullptr);
  EXPECT_FALSE(Mouse::isVisible());
}

TEST_F(CursorBlockTest, EveryResetShowsThePointer) {
  for (bool editing : {false, true}) {
    cursor->evaluate(entity, 1, 1.0, std::nullopt, nullptr);
    logic::Node::resetAll(editing);
    EXPECT_TRUE(Mouse::isVisible()) << editing;
    EXPECT_TRUE(util::UI::get_cursorVisible());
  }
  EXPECT_EQ(traced("** RESET CURSOR **"), 2u);
}

}  // namespace
