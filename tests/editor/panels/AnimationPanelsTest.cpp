// The Animation block's panel on real blocks in the real pop-up: the class image's animations in the list,
// what a class without them shows, every change in the block at once (the chosen name under the block), and
// the edit undone.
#include <string>
#include <vector>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "editor/panels/AnimationProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/properties/Animation.hpp"

namespace animation_panels_test {

using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::NumericStepper;
using logic::properties::Animation;
using platform::Dynamic;

// Drives the Animation panel by hand and checks what reaches the block. A test first shapes the
// animations of the class image, builds the block from a JSON record, opens it, works the rows and
// closes with ok(). The image is put in place before open(), because the list is compared with the
// names it holds at that moment. The text of the graph or block is taken before opening too, as
// the base for the undo check or for showing that nothing was written.
class AnimationPanels : public panel_fixture::PanelTest {
 protected:
  void withAnimations(const std::vector<std::string>& names) {
    // An image the class already has is kept, and just its animation map is replaced below.
    if (!cls->get_image())
      cls->set_image(assets::Image::create(std::make_shared<platform::display::BitmapData>(32, 32, true, 0),
                                           std::make_shared<assets::Image::AnimationMap>()));
    auto& image = *cls->get_image();
    // A fresh map drops the names of an earlier call, so a case listing "run" cannot inherit
    // anything from the one before it.
    image.animations = std::make_shared<assets::Image::AnimationMap>();
    for (const auto& name : names) (*image.animations)[name] = std::make_shared<assets::Animation>(name, 0);
  }
  std::shared_ptr<Animation> animation(const std::string& record) {
    // A record that fails to parse becomes a null value instead of stopping here, and a block of
    // another class comes back as a null pointer.
    return std::dynamic_pointer_cast<Animation>(
        block("logic.properties.Animation", platform::dynamic::Json::parse(record).value_or(Dynamic())));
  }
  static std::vector<std::string> items(const ComboBox& picker) {
    std::vector<std::string> out;
    // The picker may have no item list yet; its names are then read from the items still pending.
    if (const auto list = picker.get_items())
      for (const auto& item : *list) out.push_back(item.toText());
    else
      for (const auto& item : picker.get_pendingItems()) out.push_back(item.toText());
    return out;
  }
};

TEST_F(AnimationPanels, OpensOnTheBlocksSettingsAndWritesEachChangeAtOnce) {
  withAnimations({"walk", "jump", "idle"});
  auto b = animation(R"({"animationName":"jump","loop":true,"priority":2,"lastFrameSticky":false})");
  const std::string before = graphText();
  open(b);
  const auto picker = row<ComboBox>("animPicker");
  ASSERT_TRUE(picker);
  // The names went in as walk, jump, idle and come out as idle, jump, walk, so the order is the
  // map's and not that of insertion.
  EXPECT_EQ(items(*picker), (std::vector<std::string>{"idle", "jump", "walk"})) << "in the image's order";
  EXPECT_EQ(picker->get_selectedItem().toText(), "jump");
  EXPECT_TRUE(row<CheckBox>("loop")->get_selected());
  EXPECT_EQ(row<NumericStepper>("priority")->get_value(), 2);

  // Index 2 of idle, jump, walk is "walk".
  choose(picker, 2);
  EXPECT_EQ(b->animationName, std::optional<std::string>("walk"));
  EXPECT_EQ(b->get_status(), std::optional<std::string>("walk")) << "the name under the block at once";
  click(row<CheckBox>("lastFrameSticky"));
  EXPECT_TRUE(b->lastFrameSticky);
  EXPECT_TRUE(b->loop);
  typeNumber(row<NumericStepper>("priority"), "-3");
  EXPECT_EQ(b->priority, -3) << "no minimum";
  ok();
  // Three rows were changed, yet closing leaves a single record, so one undo takes back the whole
  // visit.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

// A name the list cannot show: the prompt, nothing chosen, the block's name kept through OK.
TEST_F(AnimationPanels, ANameTheClassDoesNotHaveOpensOnThePromptAndIsKept) {
  struct Case {
    const char* label;
    // An empty vector is a different case from none: it leaves an image with an empty map, while
    // none removes the image.
    std::optional<std::vector<std::string>> animations;  // none: the class has no image
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"no animations", std::vector<std::string>{}, {}},
      {"a name gone", std::vector<std::string>{"run"}, {"run"}},
      {"no image", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.animations)
      withAnimations(*c.animations);
    else
      cls->set_image(nullptr);
    auto b = animation(R"({"animationName":"swim"})");
    ASSERT_TRUE(b);
    const std::string before = text(b);
    open(b);
    const auto picker = row<ComboBox>("animPicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(items(*picker), c.listed);
    EXPECT_TRUE(picker->get_selectedItem().isNull());
    EXPECT_EQ(picker->get_defaultLabel(), "Pick Animation");
    ok();
    EXPECT_EQ(b->animationName, std::optional<std::string>("swim"));
    EXPECT_EQ(text(b), before) << "nothing written unasked";
  }
}

}  // namespace animation_panels_test
