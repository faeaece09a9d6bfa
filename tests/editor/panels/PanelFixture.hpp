#pragma once
// Blocks of the real classes on a real workbench, opened in the real settings pop-up; the user's hand on the
// panel's widgets (typing, stepping, choosing, clicking) and the class's behaviour history.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "base/bitmapFont/BitmapTextField.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/forms/FormPanel.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/RadioButton.hpp"
#include "widgets/components/TextArea.hpp"

namespace panel_fixture {

using platform::Dynamic;

// The class's workbench in focus, over an overlay for pop-ups, with the block atlas as an earlier block would
// have left it: every block lays out at once.
inline std::shared_ptr<ui::Workbench> workbenchInFocus(const logic::EntityClassPtr& cls) {
  util::AssetLoader::cachedUrls[ui::NodeView::TILEMAP_PATH] = true;
  util::AssetLoader::cachedAssets[ui::NodeView::ATLAS_ID] =
      std::make_shared<platform::display::BitmapData>(256, 128, true, 0xFF808080);
  RunState::overlay = std::make_shared<platform::display::Sprite>();
  auto wb = ui::Workbench::of(cls->graph);
  platform::system::TraceCapture quiet;
  ui::Workbench::push(wb);
  return wb;
}

// The class's saved graph as text.
inline std::string graphTextOf(const logic::EntityClassPtr& cls) {
  return platform::dynamic::Json::stringify(cls->behaviors()->document());
}
// Undo, then redo, must give the graph's text before and after the edit exactly.
inline void expectUndoneByteForByte(const logic::EntityClassPtr& cls, const std::string& before, const std::string& after) {
  cls->behaviors()->undo();
  EXPECT_EQ(graphTextOf(cls), before);
  cls->behaviors()->redo();
  EXPECT_EQ(graphTextOf(cls), after);
}

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override { wb = workbenchInFocus(cls); }

  // A block of the class at `path` made from a saved record (null: a new block), on the workbench. What its
  // record made it trace is in `trace`.
  logic::NodePtr block(const std::string& path, Dynamic record = Dynamic(), double x = 0) {
    auto b = logic::Node::create(path, cls, record);
    EXPECT_TRUE(b) << path;
    if (!b) return nullptr;
    platform::system::TraceCapture quiet;
    b->evalPos = math::Vector2D(x, 0);
    cls->graph->addNode(b);
    cls->behaviors()->nodes.insert(b);
    wb->viewFor(b)->makeRenderable();
    return b;
  }
  std::shared_ptr<ui::NodeProperties> open(const logic::NodePtr& node) {
    ui::Workbench::toggleProps(node);
    EXPECT_TRUE(ui::Workbench::state().nodeProps && ui::Workbench::state().nodeProps->node == node);
    return ui::Workbench::state().nodeProps;
  }
  std::shared_ptr<ui::forms::FormPanel> panel() const {
    return ui::Workbench::state().nodeProps ? std::dynamic_pointer_cast<ui::forms::FormPanel>(ui::Workbench::state().nodeProps->layout)
                                    : nullptr;
  }
  template <class W>
  std::shared_ptr<W> row(const std::string& field) const {
    const auto p = panel();
    auto w = p ? p->widgetAs<W>(field) : nullptr;
    EXPECT_TRUE(w) << field;
    return w;
  }
  void ok() { click(ui::Workbench::state().nodeProps->okBtn); }
  static void click(const std::shared_ptr<platform::display::DisplayObject>& target) {
    target->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK, true));
  }
  // Typed into a field: the text, then the field's edit.
  static void type(const std::shared_ptr<com::corvix::components::InputText>& field, const std::string& text) {
    field->set_text(text);
    field->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  }
  static void typeNumber(const std::shared_ptr<com::corvix::components::NumericStepper>& stepper, const std::string& text) {
    type(stepper->get_valueText(), text);
  }
  // Opens the list and picks the item, as the pointer does.
  static void choose(const std::shared_ptr<com::corvix::components::ComboBox>& combo, std::int32_t index) {
    platform::events::Event press(platform::events::MouseEvent::CLICK);
    combo->onDropDown(press);
    combo->get_list()->set_selectedIndex(index);
  }
  std::vector<Dynamic> records() const { return cls->behaviors()->history->get_updates(); }
  // The open panel, checked for these rows and this help key; null (a failure already) when none is open.
  std::shared_ptr<ui::forms::FormPanel> expectPanel(const std::vector<std::string>& rows, const std::string& help) const {
    auto p = panel();
    EXPECT_TRUE(p) << "no settings panel open";
    if (!p) return p;
    EXPECT_EQ(p->describeRows(), rows);
    EXPECT_EQ(p->helpLink, std::optional<std::string>(help));
    return p;
  }
  std::string graphText() const { return graphTextOf(cls); }
  static std::string text(const logic::NodePtr& node) { return platform::dynamic::Json::stringify(node->data()); }
  static std::size_t linkCount(const logic::NodePtr& node) {
    std::size_t n = 0;
    for (const auto* side : {&node->inputs, &node->outputs})
      for (const auto& port : *side) n += port->links.size();
    return n;
  }
  void expectUndoneByteForByte(const std::string& before, const std::string& after) {
    panel_fixture::expectUndoneByteForByte(cls, before, after);
  }

  logic::EntityClassPtr cls = core::EntityClass::create(4111);
  std::shared_ptr<ui::Workbench> wb;
  platform::system::TraceCapture trace;
};

}  // namespace panel_fixture
