// The tutorial's steps around clone painting and the create window: each moves on only from the step it
// expects, and the ring it draws decides which clicks count.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "editor/shell/Tutorial.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Clock.hpp"
#include "platform/tween/Tween.hpp"

namespace {

using platform::system::Clock;
using ui::Tutorial;

class TutorialTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::setManual(true); }
  static void wait(double ms) {
    Clock::advance(ms);
    platform::tween::Tween::update();
  }
  // A part of the editor at a stage position.
  static std::shared_ptr<platform::display::Sprite> partAt(double x, double y) {
    auto part = std::make_shared<platform::display::Sprite>();
    part->set_x(x);
    part->set_y(y);
    return part;
  }
  std::shared_ptr<Tutorial> tutorial = Tutorial::get_instance();
};

TEST_F(TutorialTest, StepsMoveOnOnlyFromTheStepTheyExpect) {
  struct Case {
    const char* name;
    std::function<void(Tutorial&)> op;
    std::int32_t from, to;
  };
  const Case cases[] = {
      {"doneCloning", &Tutorial::doneCloning, Tutorial::STEP_CLONE, Tutorial::STEP_CLONE_DONE},
      {"doneCloning", &Tutorial::doneCloning, Tutorial::STEP_CLONE_DONE, Tutorial::STEP_CLONE_DONE},
      {"createNewObject", &Tutorial::createNewObject, Tutorial::STEP_BG_COLOR, Tutorial::STEP_CREATE_BLOCK},
      {"createNewObject", &Tutorial::createNewObject, Tutorial::STEP_CLONE_DONE, Tutorial::STEP_CREATE_CHAR},
      {"createNewObject", &Tutorial::createNewObject, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.from));
    tutorial->currentStep = c.from;
    c.op(*tutorial);
    EXPECT_EQ(tutorial->currentStep, c.to);
  }

  // The sprite step waits for the window to settle, then decides by the step it finds.
  for (const auto& [from, to] : {std::pair{Tutorial::STEP_CREATE_BLOCK, Tutorial::STEP_EDIT_BLOCK_SPRITE},
                                 std::pair{Tutorial::STEP_CREATE_CHAR, Tutorial::STEP_EDIT_PHYS}, std::pair{3, 3}}) {
    tutorial->currentStep = from;
    tutorial->editSprite();
    wait(150);
    EXPECT_EQ(tutorial->currentStep, from);
    wait(100);
    EXPECT_EQ(tutorial->currentStep, to);
  }

  for (const auto& [step, running] : {std::pair{0, false}, std::pair{1, true}, std::pair{34, true},
                                      std::pair{100, false}, std::pair{-1, false}}) {
    tutorial->currentStep = step;
    EXPECT_EQ(tutorial->get_running(), running) << step;
  }
  tutorial->currentStep = Tutorial::STEP_CLONE;
  tutorial->stopRunning();
  EXPECT_EQ(tutorial->currentStep, 0);
}

TEST_F(TutorialTest, TheRingOfTheStepDecidesWhichClicksCount) {
  EXPECT_TRUE(tutorial->isValidClick(5000, -5000)) << "no ring: every click";
  tutorial->currentStep = Tutorial::STEP_CLONE;
  tutorial->doneCloning();
  EXPECT_TRUE(tutorial->isValidClick(5000, -5000)) << "the button is not there yet: nothing ringed";

  // The ring comes with the button: radius 32 around (50, 22) of it, the rim outside.
  const auto button = partAt(100, 200);
  tutorial->setTarget(Tutorial::CLONE_BUTTON, button);
  for (const auto& [x, y, valid] : {std::tuple{150, 222, true}, std::tuple{181, 222, true}, std::tuple{182, 222, false},
                                    std::tuple{150, 190, false}, std::tuple{5000, -5000, false}})
    EXPECT_EQ(tutorial->isValidClick(x, y), valid) << x << "," << y;

  // Registered before its step, the world is ringed at once.
  const auto world = partAt(0, 0);
  tutorial->setTarget(Tutorial::WORLD, world);
  tutorial->createNewObject();  // clone painting ended: point at where the character goes
  EXPECT_EQ(tutorial->currentStep, Tutorial::STEP_CREATE_CHAR);
  EXPECT_TRUE(tutorial->isValidClick(112, 208));
  EXPECT_FALSE(tutorial->isValidClick(150, 222));
}

}  // namespace
