// The Size block: percentages of the placed scale on both axes ("%", which only looks at x) or one, the
// image's physics flag raised only on a change, and the body rescaled at the next pre-render.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/Image.hpp"
#include "logic/triggers/TriggerLevel.hpp"

namespace {

class ScaleTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    cls = makeClass(1, "crate", true);
    size = block<logic::Node>("logic.properties.Scale", cls);
    ASSERT_TRUE(size);
    crate = place(cls, 1, 0, 0);
    crate->get_image()->physicsDirty = false;
  }
  // Sends each (index, number) in turn and returns the scale after each, with whether the flag was raised.
  std::vector<std::string> run(const std::vector<std::pair<std::int32_t, std::optional<double>>>& signals) {
    std::vector<std::string> out;
    for (const auto& [index, n] : signals) {
      crate->get_image()->physicsDirty = false;
      size->evaluate(crate, index, n, std::nullopt, nullptr);
      out.push_back(platform::system::num::numberToString(crate->currentScale.x) + "," +
                    platform::system::num::numberToString(crate->currentScale.y) +
                    (crate->get_image()->physicsDirty ? " dirty" : ""));
    }
    return out;
  }

  std::shared_ptr<core::EntityClass> cls;
  logic::NodePtr size;
  std::shared_ptr<core::Entity> crate;
};

TEST_F(ScaleTest, PercentagesOfThePlacedScale) {
  EXPECT_EQ(size->name, "Size");
  EXPECT_TRUE(size->get_active());
  EXPECT_TRUE(cls->disjoin);
  EXPECT_EQ(run({{0, 150.0}, {1, 50.0}, {0, 150.0}, {0, 150.0}, {2, 50.0}, {0, 150.0}, {2, 200.0}, {2, 200.0},
                 {0, 100.0}, {1, std::nullopt}, {2, std::nan("")}}),
            (std::vector<std::string>{"1.5,1.5 dirty", "0.5,1.5 dirty", "1.5,1.5 dirty", "1.5,1.5", "1.5,0.5 dirty",
                                      "1.5,0.5", "1.5,2 dirty", "1.5,2", "1,1 dirty", "0,1 dirty", "0,0 dirty"}));
  // A missing number (and NaN) goes on as 0.
  EXPECT_EQ(probe->log.back(), "2:0");
  EXPECT_EQ(probe->log.at(9), "1:0");
  EXPECT_EQ(probe->log.front(), "0:150");

  // An infinite size is refused with a trace.
  EXPECT_EQ(run({{0, HUGE_VAL}}), std::vector<std::string>{"0,0"});
  EXPECT_EQ(traced("ERROR - Size takes finite percentages"), 1u);

  crate->updateInitialScale(2, 2);
  EXPECT_EQ(run({{0, 50.0}, {0, 100.0}}), (std::vector<std::string>{"1,1 dirty", "2,2 dirty"}));
}

TEST_F(ScaleTest, ACircleBodyFollowsTheLargerFactorAtThePreRender) {
  cls->collider = std::string(core::EntityClass::COLLIDER_CIRCLE);
  crate = place(cls, 2, 100, 0);
  const auto before = bodyOf(crate)->get_bounds();
  size->evaluate(crate, 1, 200.0, std::nullopt, nullptr);
  crate->preRender();
  const auto after = bodyOf(crate)->get_bounds();
  EXPECT_NEAR(after.width, 2 * before.width, 1e-6);
  EXPECT_NEAR(after.height, 2 * before.height, 1e-6);
  EXPECT_FALSE(crate->get_image()->physicsDirty);
  EXPECT_DOUBLE_EQ(crate->tile->get_scaleX(), 2);
  EXPECT_DOUBLE_EQ(crate->tile->get_scaleY(), 1);
}

}  // namespace
