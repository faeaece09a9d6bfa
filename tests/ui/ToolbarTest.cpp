// The toolbar's one open pop-up and its active button: opening, switching, a second press, a pop-up closing
// on the grid by itself, the flag a closing window reads, and the pop-up re-placed when the stage is resized.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/EditorPort.hpp"
#include "app/Grid.hpp"
#include "app/RunState.hpp"
#include "com/corvix/components/Component.hpp"
#include "com/corvix/components/Style.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "support/WidgetKitTest.hpp"
#include "ui/IconButton.hpp"
#include "ui/PopUp.hpp"
#include "ui/Toolbar.hpp"

namespace toolbar_test {

using com::corvix::components::Style;
using platform::geom::Rectangle;
using ui::IconButton;
using ui::PopUp;
using ui::Toolbar;

// A window that notes whether the toolbar was closing all pop-ups as its close began and as it ended.
class NotingPopUp : public PopUp {
 public:
  NotingPopUp() : PopUp(200, 100) {}
  void close(platform::events::Event* event) override {
    seen.push_back(Toolbar::closingAllPopups);
    PopUp::close(event);
    seen.push_back(Toolbar::closingAllPopups);
  }
  std::vector<bool> seen;
};

class ToolbarTest : public testsupport::WidgetKitTest {
 protected:
  void SetUp() override {
    WidgetKitTest::SetUp();
    RunState::WIDTH = 960;
    RunState::HEIGHT = 640;
    grid_ = Grid::create(nullptr, 32);
    bar_ = std::make_shared<Toolbar>();  // takes its tints from the theme set above
    Grid::toolbar = bar_;
    grid_->addChild(bar_);
    for (auto* slot : {&bar_->libraryBtn, &bar_->levelsBtn, &bar_->settingsBtn, &bar_->layersBtn, &bar_->okBtn}) {
      *slot = IconButton::create(bar_, std::make_shared<platform::display::BitmapData>(8, 8));
      (*slot)->set_toggle(true);
    }
  }

  // What a window opener does: activate its button, then open its window on the grid against the button.
  std::shared_ptr<NotingPopUp> open(const std::shared_ptr<IconButton>& button) {
    if (!bar_->activateButton(button)) return nullptr;
    auto pop = com::corvix::components::makeWidget<NotingPopUp>(grid_, 0, 0);
    grid_->currentWindow = pop;
    pop->set_targetRect(Rectangle(400, 300, 40, 20));
    bar_->currentPop = pop;
    return pop;
  }
  // The active buttons, by name.
  std::vector<std::string> active() const {
    std::vector<std::string> names;
    const std::pair<const char*, std::shared_ptr<IconButton>> buttons[] = {
        {"library", bar_->libraryBtn}, {"levels", bar_->levelsBtn}, {"settings", bar_->settingsBtn},
        {"layers", bar_->layersBtn}, {"ok", bar_->okBtn}};
    for (const auto& [name, b] : buttons) {
      EXPECT_EQ(b->get_selected(), b->get_tag() == 1) << name;
      if (b->get_tag() == 1) names.emplace_back(name);
    }
    return names;
  }
  static double tint(const IconButton& b) { return b.icon->get_colorTransform().redOffset; }

  std::shared_ptr<Grid> grid_;
  std::shared_ptr<Toolbar> bar_;
};

TEST_F(ToolbarTest, OnePopUpAtATimeWithItsButtonActive) {
  const auto library = open(bar_->libraryBtn);
  ASSERT_TRUE(library);
  EXPECT_EQ(active(), std::vector<std::string>{"library"});
  EXPECT_EQ(tint(*bar_->libraryBtn), bar_->blueXform.redOffset);
  EXPECT_EQ(bar_->blueXform.redOffset, (Style::HIGHLIGHT1 >> 16) & 0xFF);

  // Another button closes the open window first; the window sees the toolbar closing it.
  const auto levels = open(bar_->levelsBtn);
  ASSERT_TRUE(levels);
  EXPECT_FALSE(library->get_parent());
  EXPECT_EQ(library->seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(Toolbar::closingAllPopups);
  EXPECT_EQ(bar_->currentPop, levels);
  EXPECT_EQ(grid_->currentWindow, levels);
  EXPECT_EQ(active(), std::vector<std::string>{"levels"});
  EXPECT_EQ(tint(*bar_->libraryBtn), 0) << "back to the plain icon";

  // The window closes by itself on the grid: nothing stays open or active.
  levels->close(nullptr);
  EXPECT_EQ(levels->seen, (std::vector<bool>{false, false}));
  EXPECT_FALSE(bar_->currentPop);
  EXPECT_FALSE(grid_->currentWindow);
  EXPECT_TRUE(active().empty());

  // "Done Cloning" is tinted green; a second press on the active button releases it and opens nothing.
  ASSERT_TRUE(open(bar_->okBtn));
  EXPECT_EQ(tint(*bar_->okBtn), bar_->greenXform.redOffset);
  EXPECT_NE(bar_->greenXform.redOffset, bar_->blueXform.redOffset);
  const auto pop = bar_->currentPop;
  EXPECT_FALSE(open(bar_->okBtn));
  EXPECT_FALSE(pop->get_parent());
  EXPECT_FALSE(bar_->currentPop);
  EXPECT_TRUE(active().empty());
}

TEST_F(ToolbarTest, APopUpElsewhereLeavesTheToolbarAlone) {
  const auto library = open(bar_->libraryBtn);
  auto elsewhere = std::make_shared<platform::display::Sprite>();
  PopUp::create(elsewhere, 0, 0)->close();
  EXPECT_EQ(bar_->currentPop, library);
  EXPECT_EQ(grid_->currentWindow, library);
  EXPECT_EQ(active(), std::vector<std::string>{"library"});
}

TEST_F(ToolbarTest, AResizeReplacesTheOpenPopUpAgainstItsTarget) {
  bar_->activateButton(bar_->settingsBtn);
  auto pop = PopUp::create(grid_, 0, 0, "", -1, 200, 100);
  pop->set_targetRect(Rectangle(900, 50, 40, 20));  // near the top right: west of it
  bar_->currentPop = pop;
  EXPECT_EQ(pop->direction, "west");
  RunState::WIDTH = 1400;
  EditorPort::get()->layoutToolbar();  // what the controller's resize handler calls
  EXPECT_EQ(pop->direction, "east");
  EXPECT_EQ(pop->get_x(), 964);
}

}  // namespace toolbar_test
