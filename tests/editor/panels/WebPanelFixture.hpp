#pragma once
// The panels that talk to the web API, on real blocks in the real settings pop-up over a loaded level: the
// level editor's 960 x 640 stage with the world, the level and the grid (GridFixture.hpp), the class's
// workbench in focus, the overlay on the stage, and a local web service that records each request and answers
// it as the test says.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/forms/FormPanel.hpp"
#include "editor/level/GridFixture.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "logic/Graph.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "support/EditorRun.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/List.hpp"

namespace web_panel_fixture {

using platform::Dynamic;

class WebPanelTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    http.fallback([this](const nettest::Request& r) { return answer(r); });
    cls = makeClass(4113, "Board");
    wb = panel_fixture::workbenchInFocus(cls);
    app_->stage()->addChild(RunState::overlay);
  }
  void TearDown() override {
    // The server outlives this fixture's answers.
    http.fallback([](const nettest::Request&) { return nettest::Response{404, "", {}, false}; });
    GridTest::TearDown();
  }

  // A block of the class at `path` made from a saved record (null: a new block), on the workbench.
  logic::NodePtr block(const std::string& path, Dynamic record = Dynamic()) {
    auto b = logic::Node::create(path, cls, record);
    EXPECT_TRUE(b) << path;
    if (!b) return nullptr;
    cls->graph->addNode(b);
    cls->behaviors()->nodes.insert(b);
    wb->viewFor(b)->makeRenderable();
    return b;
  }
  template <class P>
  std::shared_ptr<P> open(const logic::NodePtr& node) {
    ui::Workbench::toggleProps(node);
    const auto& props = ui::Workbench::state().nodeProps;
    EXPECT_TRUE(props && props->node == node);
    auto panel = props ? std::dynamic_pointer_cast<P>(props->layout) : nullptr;
    EXPECT_TRUE(panel);
    return panel;
  }
  std::shared_ptr<ui::NodeProperties> props() const { return ui::Workbench::state().nodeProps; }
  void ok() { click(props()->okBtn); }
  static void click(const std::shared_ptr<platform::display::DisplayObject>& target) {
    target->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK, true));
  }
  static void mouse(const std::shared_ptr<platform::display::DisplayObject>& target, const char* type) {
    target->dispatchEvent(std::make_shared<platform::events::MouseEvent>(type, true));
  }
  // Opens the list, as a click on the box does.
  static void drop(const std::shared_ptr<com::corvix::components::ComboBox>& combo) {
    platform::events::Event press(platform::events::MouseEvent::CLICK);
    combo->onDropDown(press);
  }
  // Opens the list and picks the item, as the pointer does.
  static void choose(const std::shared_ptr<com::corvix::components::ComboBox>& combo, std::int32_t index) {
    drop(combo);
    combo->get_list()->set_selectedIndex(index);
  }
  // The captions a picker lists, in order.
  static std::vector<std::string> captions(const com::corvix::components::ComboBox& combo) {
    std::vector<std::string> out;
    if (!combo.get_list()) return out;
    for (const auto& item : *combo.get_list()->get_items())
      out.push_back(item.isObject() ? item.field("label").toText() : item.toText());
    return out;
  }
  // The confirmations on the overlay.
  std::vector<std::shared_ptr<ui::ConfirmWindow>> confirmations() const {
    std::vector<std::shared_ptr<ui::ConfirmWindow>> out;
    for (int i = 0; i < RunState::overlay->get_numChildren(); ++i)
      if (auto pop = std::dynamic_pointer_cast<ui::ConfirmWindow>(RunState::overlay->getChildAt(i))) out.push_back(pop);
    return out;
  }
  std::vector<Dynamic> records() const { return cls->behaviors()->history->get_updates(); }

  // What a request whose path holds `part` is answered from now on (default: {"method":"ok"}).
  void reply(const std::string& part, nettest::Response response) {
    std::lock_guard lock(answersMutex_);
    answers_[part] = std::move(response);
  }
  static nettest::Response json(const std::string& body, int status = 200) { return {status, body, {}, false}; }
  // The requests whose path holds `part`, after waiting for `n` of them.
  std::vector<nettest::Request> requestsTo(const std::string& part, std::size_t n = 0) {
    const auto matching = [&] {
      std::vector<nettest::Request> out;
      for (const auto& r : http.requests())
        if (r.path.find(part) != std::string::npos) out.push_back(r);
      return out;
    };
    if (n > 0) nettest::pumpUntil([&] { return matching().size() >= n; });
    return matching();
  }
  static std::string query(const nettest::Request& r, const std::string& field) {
    return editorrun::EditorRun::queryValue(r.target, field).value_or("(none)");
  }
  static std::string form(const nettest::Request& r, const std::string& field) {
    return editorrun::EditorRun::formValue(r.body, field);
  }

  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<ui::Workbench> wb;

 private:
  std::mutex answersMutex_;
  std::map<std::string, nettest::Response> answers_;

  nettest::Response answer(const nettest::Request& r) {
    std::lock_guard lock(answersMutex_);  // the server answers on a thread of its own
    for (const auto& [part, response] : answers_)
      if (r.path.find(part) != std::string::npos) return response;
    return nettest::Response{200, "{\"method\":\"ok\"}", {}, false};
  }
};

}  // namespace web_panel_fixture
