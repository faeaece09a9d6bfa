// Settings panels on the sample game's own graph, in the real start-up as a page hosts the editor: each panel
// opened on a block of the Player's graph, edited with its widgets and closed with OK; Ctrl+Z gives back the
// class's save body as it was before, byte for byte (blocks of another kind with their links), Ctrl+Y the one
// after. And the base panel of a block without a panel of its own, its Help reaching the test page.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/forms/FormPanel.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "editor/panels/GlobalProperties.hpp"
#include "editor/panels/ListProperties.hpp"
#include "editor/panels/NewNameWindow.hpp"
#include "editor/panels/Panels.hpp"
#include "widgets/CustomButton.hpp"
#include "game/Library.hpp"
#include "editor/shell/EditorLaunchShell.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "logic/Port.hpp"
#include "logic/logic/Expression.hpp"
#include "logic/logic/Router.hpp"
#include "logic/properties/Shader.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/User.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/net/Network.hpp"
#include "support/EditorRun.hpp"
#include "support/SdlPointer.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/List.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/RadioButton.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace panel_history_test {

using namespace shelltest;
using com::corvix::components::CheckBox;
using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using com::corvix::components::NumericStepper;
using com::corvix::components::PushButton;
using com::corvix::components::RadioButton;
using com::corvix::components::TextArea;

// Fixture for edits made in the launched editor. It has two kinds of click: clickOn sends the SDL
// pointer to a place on the stage, while click and press dispatch the event on the widget itself.
// The tests close pop-ups and press Help and Note with the first, and change form rows with the
// second. Changes are judged by comparing saveBody() texts and history positions taken before and
// after.
class PanelHistory : public EditorLaunchShell {
 protected:
  PanelHistory() : EditorLaunchShell("panel-history") {}

  // The program in the editor, with the Player's graph open.
  bool openPlayersGraph() {
    // The launch comes first because the world and its library are looked up after it. A false
    // result at the first step that fails lets the caller's ASSERT stop the test before player or
    // window is used.
    if (!launchEditor()) return false;
    player = game::World::get_instance()->library->byName("Player");
    if (!player || !player->behaviorComponent) return false;
    window = ui::BehaviorWindow::open(player);
    app_->stepFrame();
    return window != nullptr;
  }
  // The pointer's click on the middle of what is on the stage.
  void clickOn(const platform::display::DisplayObject& target) {
    // The bounds are asked for in stage coordinates, so the target may sit at any depth of the
    // display tree. The middle is cut to whole pixels: a box at x 100 and 41 wide is clicked at
    // 120. The frame stepped afterwards runs before the caller checks the result.
    testsupport::SdlPointer pointer(*app_);
    const auto box = target.getBounds(app_->stage());
    pointer.click(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.y + box.height / 2));
    app_->stepFrame();
  }

  // What the window's save would post of the class's graph.
  std::string saveBody() const {
    // An empty string stands for "no record to save", so two such results compare as equal; the
    // EXPECT_NE on the edited body keeps a row from passing that way.
    const auto save = player->behaviorComponent->saveRecord(player->get_id());
    return save ? save->form.toString() : std::string();
  }
  // Equal bodies, or the place where they part, decoded: a whole body is too long to read in a failure.
  static testing::AssertionResult sameBody(const std::string& got, const std::string& want) {
    if (got == want) return testing::AssertionSuccess();
    const auto decoded = [](const std::string& body) {
      std::string text;
      // Undoes percent-encoding: at "%7B" the two hex digits give 123, the character '{', and i
      // skips them so that the loop goes on after the B. A '%' with fewer than two characters
      // behind it is copied as it stands. A '+' is not turned into a space, which is enough for a
      // failure message.
      for (std::size_t i = 0; i < body.size(); ++i)
        if (body[i] == '%' && i + 2 < body.size()) {
          text += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          text += body[i];
        }
      return text;
    };
    const std::string a = decoded(got), b = decoded(want);
    // Counts the characters both texts share from the start. When one text is the beginning of the
    // other, the walk stops at the shorter one's length, so the substr calls below still get a
    // valid start.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // Starts up to 160 characters before the difference, and the test against 160 keeps the
    // unsigned subtraction from wrapping round. With the texts parting at 500, characters 340 to
    // 659 are printed, so the difference lies in the middle.
    const std::size_t from = at > 160 ? at - 160 : 0;
    return testing::AssertionFailure() << "bodies part at " << at << ":\n got: " << a.substr(from, 320)
                                       << "\nwant: " << b.substr(from, 320);
  }
  // Tests compare this position with an earlier reading instead of a fixed number: one more means
  // that the edit was recorded as a single entry.
  std::size_t edits() const { return player->behaviorComponent->history->get_position(); }
  // Gives the first block of that name in the order of the node collection, or null, which callers
  // check with ASSERT_TRUE before they use the block.
  logic::NodePtr named(const std::string& name) const {
    for (const auto& node : player->behaviorComponent->nodes)
      if (node->name == name) return node;
    return nullptr;
  }
  // A block placed from the palette, as its button does.
  logic::NodePtr place(const std::string& label) {
    // The new block is found by difference: the nodes are noted first, and after the palette has
    // added one, the first node not among them is returned. Null means that nothing was added. The
    // palette places into the view that is open, which is how portInBundle gets blocks inside a
    // bundle.
    const auto before = player->behaviorComponent->nodes.snapshot();
    window->palette.addNode(label);
    app_->stepFrame();
    for (const auto& node : player->behaviorComponent->nodes)
      if (std::find(before.begin(), before.end(), node) == before.end()) return node;
    return nullptr;
  }
  // The pop-up is toggled, so callers close the previous panel with OK before they open the next.
  // The result is null unless the pop-up now shown belongs to this very block.
  std::shared_ptr<ui::NodeProperties> open(const logic::NodePtr& node) {
    ui::Workbench::toggleProps(node);
    app_->stepFrame();
    const auto& props = ui::Workbench::state().nodeProps;
    return props && props->node == node ? props : nullptr;
  }
  // Looks the widget up in the panel open at the moment of the call, so the edit lambdas can be
  // written before a panel exists but must run after open(). It gives null, without recording a
  // failure, when no pop-up is open or its layout is not a FormPanel.
  template <class W>
  std::shared_ptr<W> row(const std::string& field) const {
    const auto& props = ui::Workbench::state().nodeProps;
    const auto panel = props ? std::dynamic_pointer_cast<ui::forms::FormPanel>(props->layout) : nullptr;
    return panel ? panel->widgetAs<W>(field) : nullptr;
  }
  static void click(const std::shared_ptr<platform::display::DisplayObject>& target) {
    target->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK, true));
  }
  // The text is set before the CHANGE event is sent, so that a listener reading the field on that
  // event finds the new text and not the old one.
  static void type(const std::shared_ptr<InputText>& field, const std::string& text) {
    field->set_text(text);
    field->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  }
  // The index counts from zero in the opened list, so 1 picks the second entry. Where the position
  // depends on the game's content, entryOf finds it by label.
  static void choose(const std::shared_ptr<ComboBox>& combo, std::int32_t index) {
    platform::events::Event press(platform::events::MouseEvent::CLICK);
    combo->onDropDown(press);
    combo->get_list()->set_selectedIndex(index);
  }
  // A toggle pressed and released over itself: it flips, then its click listeners run.
  static void press(const std::shared_ptr<com::corvix::components::PushButton>& button) {
    // click() does no more than dispatch the event, so the selected state is turned by hand first;
    // listeners that read the button then see its new state.
    button->set_selected(!button->get_selected());
    click(button);
  }
  void typeNumber(const std::string& field, const std::string& text) const {
    type(row<NumericStepper>(field)->get_valueText(), text);
  }
  static std::int32_t entryOf(ComboBox& combo, const std::string& label) {
    // The labels come from the combo's items or, while those are null, from its pending items, so
    // a list can be searched before it has been opened. A label that is not found fails the
    // expectation, and the index returned is then the number of entries.
    std::vector<std::string> names;
    if (const auto items = combo.get_items())
      for (const auto& item : *items) names.push_back(item.toText());
    else
      for (const auto& item : combo.get_pendingItems()) names.push_back(item.toText());
    const auto at = std::find(names.begin(), names.end(), label);
    EXPECT_NE(at, names.end()) << label;
    return static_cast<std::int32_t>(at - names.begin());
  }
  // A bundle port block placed inside a new bundle, linked to a Number inside and the bundle's port to the
  // walk's Number outside.
  logic::NodePtr portInBundle(const std::string& label) {
    // The order matters: the bundle is placed at the outer level and the walk's Number found
    // there, then zoomIn makes the next two blocks land inside. Placing the port block is what
    // gives the bundle the port that is linked from outside.
    const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(place("New Bundle"));
    if (!bundle) return nullptr;
    const auto outside = walkNumber();
    bundle->zoomIn();
    app_->stepFrame();
    const auto port = place(label);
    const auto inside = place("Number");
    if (!port || !inside || !outside) return port;
    if (label == "New Input") {
      // Two links arise, one on each side of the bundle's border. For an input, data runs from the
      // outside Number into the bundle and from the port block to the inside Number; for an output
      // both directions are reversed. linkCount on the port block sees one of the two, so the
      // other is covered by the save bodies.
      EXPECT_TRUE(logic::Link::connect(port->outputs.at(0), inside->inputs.at(0)));
      EXPECT_TRUE(logic::Link::connect(outside->outputs.at(0), bundle->inputs.at(0)));
    } else {
      EXPECT_TRUE(logic::Link::connect(inside->outputs.at(0), port->inputs.at(0)));
      EXPECT_TRUE(logic::Link::connect(bundle->outputs.at(0), outside->inputs.at(0)));
    }
    return port;
  }
  // A block placed from the palette, then made ready with the walk's Number (links to it, more ports).
  template <class B>
  logic::NodePtr placeAs(const std::string& label, const std::function<void(B&, logic::Node&)>& ready) {
    // The ready step runs only if the placed block really is a B and the walk's Number was found.
    // Otherwise the block comes back without its links, and a row that expects links to drop fails
    // on its link count.
    const auto placed = place(label);
    const auto block = std::dynamic_pointer_cast<B>(placed);
    const auto source = walkNumber();
    if (block && source) ready(*block, *source);
    return placed;
  }
  // The walk's start value of 3.5, as the sample game has it.
  logic::NodePtr walkNumber() const {
    // Found by type and value, not by name. The first row of the table changes this very value to
    // 4.25, so later rows find the block only because every row ends with an undo. 3.5 has an
    // exact binary form, which makes the == comparison reliable.
    for (const auto& node : player->behaviorComponent->nodes)
      if (node->behaviorType == "logic.logic.Value" && node->data().field("startVal").toNumber() == 3.5) return node;
    return nullptr;
  }
  // Adds up the links of the input and output ports. A block fed by the Number and feeding it back
  // counts 2; a link from a block to itself would be counted at both of its ends.
  static std::size_t linkCount(const logic::Node& node) {
    std::size_t n = 0;
    for (const auto* side : {&node.inputs, &node.outputs})
      for (const auto& port : *side) n += port->links.size();
    return n;
  }

  // Both are null until openPlayersGraph() has returned true, and the helpers use them without
  // checking.
  logic::EntityClassPtr player;
  std::shared_ptr<ui::BehaviorWindow> window;
};

// All rows run in one launched editor, one after the other. Blocks placed by earlier rows stay in
// the graph, so each row compares against a body taken after its own block was placed, not against
// the game's original one.
TEST_F(PanelHistory, EachPanelsEditIsUndoneAndRedoneByteForByteInTheClassesSaveBody) {
  ASSERT_TRUE(openPlayersGraph());
  const auto number = [this] { return walkNumber(); };
  // A block of the graph to edit (found, or placed from the palette and linked to a Number), and the edit.
  struct Case {
    // The text names the row in failure messages. The two functions are stored and called later:
    // block when the row starts, edit once its panel is open. dropsLinks tells whether the block
    // must have fewer links before OK is clicked.
    const char* what;
    std::function<logic::NodePtr()> block;
    std::function<void()> edit;
    bool dropsLinks;
  };
  // Makes a loop of two links: the Number's output feeds input number `in` of the placed block,
  // whose output number `out` feeds the Number's first input. For the Switch with 2 and 0, that is
  // its third input and first output. The values are captured by copy because the returned
  // function runs long after this call has ended.
  const auto linkedToNumber = [&](const char* label, std::size_t in, std::size_t out) {
    return [this, label, in, out] {
      return placeAs<logic::Node>(label, [in, out](logic::Node& placed, logic::Node& source) {
        EXPECT_TRUE(logic::Link::connect(source.outputs.at(0), placed.inputs.at(in)));
        EXPECT_TRUE(logic::Link::connect(placed.outputs.at(out), source.inputs.at(0)));
      });
    };
  };
  // A trigger has no inputs: only its output linked to the Number.
  const auto triggerToNumber = [&](const char* label) {
    return [this, label] {
      return placeAs<logic::Node>(label, [](logic::Node& placed, logic::Node& source) {
        EXPECT_TRUE(logic::Link::connect(placed.outputs.at(0), source.inputs.at(0)));
      });
    };
  };
  // A named-value picker's "Add New Name" with a name of kind Text, through its pop-up.
  const auto newNameOfKindText = [this](const char* name) {
    // The window for the new name is expected on the panel once the entry has been picked, so the
    // choice comes first and the window is fetched after it. The ASSERT leaves this lambda alone,
    // not the test; the row's own checks of links and history then report the edit that did not
    // happen.
    return [this, name] {
      const auto picker = row<ComboBox>("tagText");
      choose(picker, entryOf(*picker, "Add New Name"));
      const auto panel =
          std::dynamic_pointer_cast<ui::nodeproperties::NamedValueProperties>(ui::Workbench::state().nodeProps->layout);
      ASSERT_TRUE(panel && panel->newNameWindow);
      type(panel->newNameWindow->newName, name);
      choose(panel->newNameWindow->type, 1);
      click(panel->newNameWindow->okBtn);
    };
  };
  // In the kind lists, entry 1 is Text and entry 2 is Number List. Rows marked true change a
  // block's kind or ports so that links it had can no longer stay. The order of rows counts where
  // a block step changes something outside the graph, such as the user id or the class's
  // persistence, since no undo takes that back.
  const Case cases[] = {
      {"Number: 4.25 typed", number, [this] { type(row<NumericStepper>("stepper")->get_valueText(), "4.25"); }, false},
      {"Save: of kind Text",
       [this] { return named("Save Number"); },
       [this] {
         // This block is taken from the sample graph with the links it already has, so none are
         // made here. Two widgets are changed, yet the loop expects one history entry for both.
         choose(row<ComboBox>("type"), 1);
         type(row<InputText>("nameText"), "best time");
       },
       true},
      {"Switch: on, of kind Text", linkedToNumber("Switch", 2, 0),
       [this] {
         click(row<RadioButton>("on"));
         choose(row<ComboBox>("type"), 1);
       },
       true},
      {"Toggle: start at 2, no loop", [this] { return place("Toggle Switch"); },
       [this] {
         click(row<RadioButton>("radio2"));
         click(row<CheckBox>("loop"));
       },
       false},
      {"Cloud: of kind Number List", linkedToNumber("Cloud", 1, 0),
       [this] { choose(row<ComboBox>("type"), 2); }, true},
      {"Gate: NOR", [this] { return place("Logic Gate"); }, [this] { press(row<PushButton>("nor")); }, false},
      {"Filter: another mode, 2.5", [this] { return place("Filter"); },
       [this] {
         choose(row<ComboBox>("mode"), 0);
         typeNumber("stepper", "2.5");
       },
       false},
      {"Router: routes 4 to 3",
       [this] {
         // The routes are raised to 4 before linking, because outputs.at(3) needs the fourth
         // output to exist. Cutting them to 3 later removes that output together with its link to
         // the Number, which is the drop the row expects.
         return placeAs<logic::logic::Router>("Router", [](logic::logic::Router& router, logic::Node& source) {
           router.set_routes(4);
           EXPECT_TRUE(logic::Link::connect(source.outputs.at(0), router.inputs.at(0)));
           EXPECT_TRUE(logic::Link::connect(router.outputs.at(3), source.inputs.at(0)));
         });
       },
       [this] { typeNumber("stepper", "3"); }, true},
      {"Repeater: 5 times", [this] { return place("Repeater"); }, [this] { typeNumber("stepper", "5"); }, false},
      {"Random: from 2 to 9", [this] { return place("Random"); },
       [this] {
         typeNumber("stepperMin", "2");
         typeNumber("stepperMax", "9");
       },
       false},
      {"Function: another mode", [this] { return place("Function"); }, [this] { choose(row<ComboBox>("mode"), 2); },
       false},
      {"Expression: inputs 4 to 2",
       [this] {
         // With four inputs, the links go to the third and fourth. Reducing the count to 2 leaves
         // the inputs at index 0 and 1, so both links must go. One output of the Number feeds
         // both.
         return placeAs<logic::logic::Expression>("Expression", [](logic::logic::Expression& e, logic::Node& source) {
           e.set_params(4);
           for (std::size_t k : {2u, 3u}) EXPECT_TRUE(logic::Link::connect(source.outputs.at(0), e.inputs.at(k)));
         });
       },
       [this] {
         typeNumber("params", "2");
         type(row<InputText>("expr"), "a*b");
       },
       true},
      {"Text: typed", [this] { return place("Text"); }, [this] { row<TextArea>("textValue")->set_text("hello"); }, false},
      {"Text Case: lower", [this] { return place("Text Case"); }, [this] { click(row<RadioButton>("lower")); }, false},
      {"Text Compare: A typed", [this] { return place("Text Compare"); },
       [this] { type(row<InputText>("haystack"), "needle"); }, false},
      {"Global: a new name of kind Text", linkedToNumber("Global", 0, 0),
       newNameOfKindText("best name"),
       true},
      {"Text List: an item added", [this] { return place("Text List"); },
       [this] {
         // The value is typed into the editor's own entry field and becomes part of the list when
         // the add button is clicked. Without that click the row would have no edit to record.
         const auto editor = row<ui::nodeproperties::ListEditorRow>("defaultList");
         type(editor->textValue, "first");
         click(editor->addItem);
       },
       false},
      {"Number List: an item added", [this] { return place("Number List"); },
       [this] {
         // 2.125 is two and an eighth, exact in binary, so no rounding can make the saved text
         // differ between runs of undo and redo.
         const auto editor = row<ui::nodeproperties::ListEditorRow>("defaultList");
         type(editor->numberValue->get_valueText(), "2.125");
         click(editor->addItem);
       },
       false},
      {"List Each: delay 4", [this] { return place("List Each"); }, [this] { typeNumber("delay", "4"); }, false},
      {"List Modify: copied", [this] { return place("List Modify"); }, [this] { click(row<CheckBox>("copy")); },
       false},
      {"List Order: shuffled", [this] { return place("List Order"); }, [this] { click(row<RadioButton>("shuffle")); },
       false},
      {"Load Level: another level", [this] { return place("Load Level"); },
       [this] { choose(row<ComboBox>("picker"), 2); }, false},
      {"Pause: this object runs on", [this] { return place("Pause Game"); }, [this] { click(row<CheckBox>("rwp")); },
       false},
      {"Open URL: typed", [this] { return place("Open URL"); },
       [this] { type(row<InputText>("urlValue"), "http://example.test"); }, false},
      {"Shared: 2.9", [this] { return place("Shared"); }, [this] { typeNumber("stepper", "2.9"); }, false},
      {"Player Count: this level only", [this] { return place("Player Count"); },
       [this] { click(row<CheckBox>("levelOnly")); }, false},
      {"Ease: another function and kind", [this] { return place("Ease"); },
       [this] {
         choose(row<ComboBox>("easeFunc"), 3);
         choose(row<ComboBox>("easeType"), 2);
       },
       false},
      {"Leaderboard: lowest first", [this] { return place("Leaderboard"); },
       [this] { click(row<CheckBox>("reverse")); }, false},
      {"Achievement: another theme", [this] { return place("Achievement"); },
       [this] { choose(row<ComboBox>("themePicker"), 1); }, false},
      {"Label: max width 12.7", [this] { return place("Label"); }, [this] { typeNumber("maxWidth", "12.7"); }, false},
      {"Bar: 7.9", [this] { return place("Bar"); }, [this] { typeNumber("barValue", "7.9"); }, false},
      {"Alert: a title", [this] { return place("Alert"); }, [this] { type(row<InputText>("header"), "Hi"); }, false},
      {"Bundle: renamed", [this] { return place("New Bundle"); },
       [this] { type(row<InputText>("groupName"), "Pack"); }, false},
      // Inside a bundle, linked inside and outside: of kind Text, both sides' links go.
      {"Bundle Input: of kind Text", [this] { return portInBundle("New Input"); },
       [this] { choose(row<ComboBox>("type"), 1); }, true},
      {"Bundle Output: of kind Text", [this] { return portInBundle("New Output"); },
       [this] { choose(row<ComboBox>("type"), 1); }, true},
      // The trigger, property and component panels.
      {"Object Value: a new name of kind Text", linkedToNumber("Object Value", 0, 0),
       newNameOfKindText("lives left"),
       true},
      {"Timer: every 2.5, three times", [this] { return place("Timer"); },
       [this] {
         typeNumber("delay", "2.5");
         click(row<CheckBox>("infinite"));
         typeNumber("count", "3");
       },
       false},
      {"In View: 4", [this] { return place("In View"); }, [this] { typeNumber("stepper", "4"); }, false},
      {"Message: a name typed", [this] { return place("Message"); },
       [this] { type(row<InputText>("labelValue"), "open door"); }, false},
      {"Mailbox: renamed", [this] { return place("Mailbox"); },
       [this] { type(row<InputText>("labelValue"), "knock"); }, false},
      {"Keyboard: any key", triggerToNumber("Keyboard"), [this] { click(row<CheckBox>("anyKey")); }, true},
      // The press reaches the panel's capture through the program's own key events.
      {"Keyboard: D captured", triggerToNumber("Keyboard"),
       [this] {
         // The trigger is linked here to show that capturing one key keeps its link, while the row
         // above, which switches to any key, loses it.
         click(row<PushButton>("button"));
         keyPress(SDLK_d, SDL_SCANCODE_D);
       },
       false},
      {"MouseClick: right, anywhere", [this] { return place("MouseClick"); },
       [this] {
         click(row<CheckBox>("global"));
         click(row<RadioButton>("rightClick"));
       },
       false},
      {"MouseMove: game coordinates", [this] { return place("MouseMove"); },
       [this] { click(row<RadioButton>("gameCoords")); }, false},
      {"Controller: an input", triggerToNumber("Controller"),
       [this] { choose(row<ComboBox>("buttonPicker"), 6); },
       false},
      {"Collision: the Exit class, repeat delay 7", [this] { return place("Collision"); },
       [this] {
         // The class list depends on the game's library, so Exit is found by its label and not by
         // a fixed index.
         const auto picker = row<ComboBox>("entityClassPicker");
         choose(picker, entryOf(*picker, "Exit"));
         typeNumber("delay", "7");
       },
       false},
      {"Proximity: the closest object", [this] { return place("Proximity"); },
       [this] { click(row<RadioButton>("closestObject")); }, false},
      {"Camera: a bound", [this] { return place("Camera"); }, [this] { typeNumber("bottom", "30"); }, false},
      {"Animation: priority 3", [this] { return place("Animation"); }, [this] { typeNumber("priority", "3"); }, false},
      {"Shader: blur to invert",
       [this] {
         // The type is set before linking so that inputs.back() is the last input the blur effect
         // has. The row expects that link to go once another effect is chosen.
         return placeAs<logic::properties::Shader>("Shader", [](logic::properties::Shader& shader, logic::Node& source) {
           shader.set_type("blur");
           EXPECT_TRUE(logic::Link::connect(source.outputs.at(0), shader.inputs.back()));
         });
       },
       // The effects in their list order: the eleventh inverts.
       [this] { choose(row<ComboBox>("shaders"), 10); },
       true},
      {"Position: grid", [this] { return place("Position"); }, [this] { click(row<RadioButton>("grid")); }, false},
      {"Rotation: decimal degrees", [this] { return place("Rotation"); },
       [this] { click(row<CheckBox>("floatingPointValues")); }, false},
      {"Flip: vertical", [this] { return place("Flip"); }, [this] { click(row<CheckBox>("vertical")); }, false},
      {"Extractor: another property", [this] { return place("Extractor"); },
       [this] { choose(row<ComboBox>("propPicker"), 3); }, false},
      // The ad settings are the author's: signed in as the world's author.
      {"Ad: as the author, an app id and test mode",
       [this] {
         // Set in the block step because it must hold before the panel is opened. It is not put
         // back, so the rows below also run signed in as the author.
         model::User::id = game::World::get_instance()->authorId;
         return place("Ad");
       },
       [this] {
         type(row<InputText>("appIdIos"), "app-7");
         click(row<CheckBox>("testMode"));
       },
       false},
      {"Game Center: a board", [this] { return place("iOS GameCenter"); },
       [this] { type(row<InputText>("leaderboardID"), "best"); }, false},
      {"Spawn: at 3, 4", [this] { return place("Spawn"); },
       [this] {
         typeNumber("xStepper", "3");
         typeNumber("yStepper", "4");
       },
       false},
      {"Emitter: force 50, angle 90", [this] { return place("Emit"); },
       [this] {
         typeNumber("force", "50");
         typeNumber("angle", "90");
       },
       false},
      {"Attacher: match orientation", [this] { return place("Attacher"); },
       [this] { click(row<CheckBox>("rotate")); }, false},
      {"Sound: a URL typed", [this] { return place("Sound"); },
       [this] { type(row<InputText>("url"), "http://127.0.0.1/chime.mp3"); }, false},
      {"Point At: sprite rotates", [this] { return place("PointAt"); }, [this] { click(row<CheckBox>("rotSprite")); },
       false},
      {"Clock: rounded", [this] { return place("Clock"); }, [this] { click(row<CheckBox>("roundStamp")); }, false},
      {"Full Screen: zoom", [this] { return place("Full Screen"); }, [this] { click(row<RadioButton>("zoom")); },
       false},
      {"Ray Cast: length 200", [this] { return place("RayCast"); }, [this] { typeNumber("length", "200"); }, false},
      // Once has a box only on a class that persists: the Player made local for the last row.
      {"Once: reset on level start",
       [this] {
         // Changed before the body is first taken, so it is part of both sides of the comparison
         // and Ctrl+Z is not expected to revert it.
         player->persistence = std::string(core::EntityClass::PERSIST_LOCAL);
         return place("Once");
       },
       [this] { click(row<CheckBox>("resetOnLevelStart")); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto block = c.block();
    ASSERT_TRUE(block);
    // Each row on a history of its own: a history holds only so many entries, then drops the oldest.
    player->behaviorComponent->history->restore({});
    // These three are read after the block was placed and linked and after the history was
    // emptied. Placing therefore belongs to the state before, and Ctrl+Z has just the panel's edit
    // to take back.
    const std::size_t links = linkCount(*block);
    const std::string before = saveBody();
    const std::size_t recorded = edits();

    // Opened and closed unchanged: nothing recorded.
    ASSERT_TRUE(open(block));
    clickOn(*ui::Workbench::state().nodeProps->okBtn);
    EXPECT_EQ(edits(), recorded);
    EXPECT_TRUE(sameBody(saveBody(), before));

    // Opened a second time for the real edit. The pointer is kept so that isOpen() can still be
    // asked after OK, when the workbench may no longer hold the pop-up.
    const auto props = open(block);
    ASSERT_TRUE(props);
    c.edit();
    // Checked before OK: links that no longer fit must go as soon as the widget changes, not when
    // the panel closes. For a row marked false, the count must not have fallen.
    EXPECT_EQ(linkCount(*block) < links, c.dropsLinks) << "links dropped while open";
    clickOn(*props->okBtn);
    EXPECT_FALSE(props->isOpen());
    // However many widgets the row touched, closing with OK has to record them together, so that a
    // single Ctrl+Z takes the whole visit back.
    EXPECT_EQ(edits(), recorded + 1) << "one entry";
    const std::string after = saveBody();
    // Without this check, an edit that changed nothing would pass the comparisons below, as before
    // and after would be the same text.
    EXPECT_NE(after, before);

    keyPress(SDLK_z, SDL_SCANCODE_Z, true);
    EXPECT_TRUE(sameBody(saveBody(), before)) << "Ctrl+Z";
    // Counted on the same node object as at the start, so undo has to bring the links back to the
    // live block and not just to the saved text.
    EXPECT_EQ(linkCount(*block), links);
    keyPress(SDLK_y, SDL_SCANCODE_Y, true);
    EXPECT_TRUE(sameBody(saveBody(), after)) << "Ctrl+Y";
    // The second undo shows that a redone entry can be undone again, and hands the next row the
    // graph without this row's edit.
    keyPress(SDLK_z, SDL_SCANCODE_Z, true);
    EXPECT_TRUE(sameBody(saveBody(), before)) << "Ctrl+Z again";
  }
}

// Uses the pointer throughout, so the buttons must really be laid out and reachable on the stage,
// and follows Help as far as the calls recorded by the hosting page.
TEST_F(PanelHistory, AVelocityBlockShowsOnlyHelpAndNoteAndHelpAsksThePageForTheKey) {
  ASSERT_TRUE(openPlayersGraph());
  const auto velocity = named("Velocity");
  ASSERT_TRUE(velocity);
  const auto props = open(velocity);
  ASSERT_TRUE(props && props->layout);
  const auto& panel = *props->layout;
  // Tells the base panel apart from the form panels, whose rows the other test edits; a form
  // registered for this block would fail here.
  EXPECT_FALSE(dynamic_cast<const ui::forms::FormPanel*>(&panel));
  // The header row and the hidden notes area: nothing else.
  ASSERT_EQ(panel.vBox->get_numChildren(), 2);
  EXPECT_EQ(panel.vBox->getChildAt(1), panel.notes);
  EXPECT_FALSE(panel.notes->get_visible());

  // Note twice: the notes show, then hide again, the button reads "Note" and the pop-up is as high as before.
  const double height = props->get_height();
  // The height is compared with the one measured before the first click, so notes that hide but
  // leave their space behind would be noticed.
  clickOn(*panel.noteButton);
  EXPECT_TRUE(panel.notes->get_visible());
  EXPECT_EQ(panel.noteButton->get_label(), "Close");
  EXPECT_GT(props->get_height(), height);
  clickOn(*panel.noteButton);
  EXPECT_FALSE(panel.notes->get_visible());
  EXPECT_EQ(panel.noteButton->get_label(), "Note");
  EXPECT_DOUBLE_EQ(props->get_height(), height);

  // Help asks the hosting page for the block's own help key; a Number's panel for "Number".
  const auto helped = [this] {
    // Collects the help keys of the whole run in call order, so the second check expects both
    // keys. A call without arguments is listed as "none", which shows up as a wrong key instead of
    // failing on at(0).
    std::vector<std::string> keys;
    for (const auto& call : run_->page().calls)
      if (call.name == "showSnippet") keys.push_back(call.args.empty() ? "none" : call.args.at(0).toText());
    return keys;
  };
  clickOn(*panel.helpButton);
  EXPECT_EQ(helped(), std::vector<std::string>{"Velocity"});
  // Closed before the Number's panel is opened, as open() expects. The panel reference above
  // belongs to this pop-up and is not used again.
  clickOn(*props->okBtn);
  const auto number = open(named("Number"));
  ASSERT_TRUE(number);
  clickOn(*number->layout->helpButton);
  EXPECT_EQ(helped(), (std::vector<std::string>{"Velocity", "Number"}));
  clickOn(*number->okBtn);
}

}  // namespace panel_history_test

namespace panel_history_bundle_test {

using platform::Dynamic;

// A bundle "b1" whose input block n1 and output block o1 serve its two ports, linked inside (n1 -> v1 -> o1)
// and outside (k1 -> b1, b1 -> w1).
constexpr const char* kBundledGraph = R"({"data":{"behavior":{"v":"2","nodes":[
    {"behaviorType":"logic.triggers.Keyboard","id":"k1","x":0,"y":0,"group":"","inputCount":0,"outputCount":2},
    {"behaviorType":"logic.NodeGroup","id":"b1","name":"Pack","x":180,"y":0,"group":"","inputCount":1,"outputCount":1},
    {"behaviorType":"logic.NodeGroupInput","id":"n1","x":0,"y":0,"group":"b1","inputCount":0,"outputCount":1,
     "portId":"b1i0","tag":"go","dataType":2},
    {"behaviorType":"logic.logic.Value","id":"v1","x":180,"y":0,"group":"b1","inputCount":3,"outputCount":1},
    {"behaviorType":"logic.NodeGroupOutput","id":"o1","x":360,"y":0,"group":"b1","inputCount":1,"outputCount":0,
     "portId":"b1o0","tag":"done","dataType":2},
    {"behaviorType":"logic.logic.Value","id":"w1","x":360,"y":0,"group":"","inputCount":3,"outputCount":1}],
    "links":[{"input_id":"b1i0","output_id":"k1o0"},{"input_id":"v1i0","output_id":"n1o0"},
             {"input_id":"o1i0","output_id":"v1o0"},{"input_id":"w1i0","output_id":"b1o0"}]}}})";

// The kind choice a bundle port block's panel has, as a table of its own.
template <class B>
const ui::forms::Table& portKindForm() {
  // Static, so the returned reference stays valid after the call; each block type B gets a table
  // of its own. The kind row is given three members of B: one to read the kind, one to invalidate
  // links and one to set the kind.
  static const ui::forms::Table table = ui::forms::Form<B>("Bundle port")
                                            .choice("type", 190, 32, "Number", ui::forms::valueKinds())
                                            .kind(&B::get_dataType, &B::invalidateLinks, &B::set_dataType)
                                            .table();
  return table;
}

// Loads the small bundle graph into the class of the panel fixture, without launching the program,
// so undo and redo are called on the behaviors directly instead of through keys.
class BundlePanelHistory : public panel_fixture::PanelTest {
 protected:
  void SetUp() override {
    // The base step comes first: it brings the class's workbench into focus, and the graph is
    // loaded into that same class afterwards.
    PanelTest::SetUp();
    const auto doc = platform::dynamic::Json::parse(kBundledGraph);
    ASSERT_TRUE(doc);
    platform::system::TraceCapture quiet;
    ASSERT_EQ(cls->addBehaviorsFromJSON(*doc), std::nullopt);
    // The four links are k1 to b1, n1 to v1, v1 to o1 and b1 to w1. The tests build on this
    // number: making one port Text takes two of them and leaves two.
    ASSERT_EQ(cls->behaviors()->links.size(), 4u);
    // Both port types get the small form with the single "type" row, which is the field the port
    // test looks up by name.
    ui::nodeproperties::registerPropertyUI("logic.NodeGroupInput", [](const logic::NodePtr& node) {
      return ui::forms::FormPanel::create(node, portKindForm<logic::NodeGroupInput>());
    });
    ui::nodeproperties::registerPropertyUI("logic.NodeGroupOutput", [](const logic::NodePtr& node) {
      return ui::forms::FormPanel::create(node, portKindForm<logic::NodeGroupOutput>());
    });
  }
  // Ids are those written in the graph text above; null if no node has the id.
  logic::NodePtr byId(const std::string& id) const {
    for (const auto& node : cls->behaviors()->nodes)
      if (node->get_id() == id) return node;
    return nullptr;
  }
};

// For n1, the links n1 to v1 inside and k1 to b1 outside must go; for o1, they are v1 to o1 and b1
// to w1. In both cases the two links of the other port stay.
TEST_F(BundlePanelHistory, ABundlePortMadeTextDropsItsLinksOnBothSidesAndUndoBringsThemAllBack) {
  for (const char* id : {"n1", "o1"}) {
    SCOPED_TRACE(id);
    const auto port = byId(id);
    ASSERT_TRUE(port);
    const std::string before = graphText();
    const std::size_t recorded = cls->behaviors()->history->get_position();
    open(port);
    choose(row<com::corvix::components::ComboBox>("type"), 1);
    // The block's own link inside the bundle and the bundle port's outside it.
    EXPECT_EQ(cls->behaviors()->links.size(), 2u) << "dropped at once";
    ok();
    ASSERT_EQ(cls->behaviors()->history->get_position(), recorded + 1);
    // The history entry must carry both dropped links, the outside one included, although the
    // edited block has just the inside one at its own port.
    EXPECT_EQ(records().back().field("links").length(), 2u);
    const std::string after = graphText();
    expectUndoneByteForByte(before, after);
    // The byte comparison ends with a redo, so one more undo is needed to get back to four links
    // before the next port is tried.
    cls->behaviors()->undo();
    EXPECT_EQ(cls->behaviors()->links.size(), 4u);
  }
}

TEST_F(BundlePanelHistory, AWrittenBackMenuItemTakesTheBundleInAndOutOfThePalettesLibrary) {
  const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(byId("b1"));
  ASSERT_TRUE(bundle);
  // The library is shared and not part of the fixture, so the test first makes sure that the
  // bundle is not in it yet.
  ASSERT_FALSE(logic::NodeGroupLibrary::contains("b1"));
  open(bundle);
  // As the bundle's panel adds it to the menu.
  bundle->isMenuItem = true;
  // The flag is changed while the panel is open, so that OK records it as part of this visit. The
  // library is then brought in line with it, and later undo and redo have to do the same by
  // themselves.
  bundle->updateLibrary();
  ok();
  ASSERT_TRUE(logic::NodeGroupLibrary::contains("b1"));
  cls->behaviors()->undo();
  EXPECT_FALSE(bundle->isMenuItem);
  EXPECT_FALSE(logic::NodeGroupLibrary::contains("b1")) << "undone, out of the library";
  cls->behaviors()->redo();
  EXPECT_TRUE(bundle->isMenuItem);
  EXPECT_TRUE(logic::NodeGroupLibrary::contains("b1"));
  // A write-back that leaves the flag as it is leaves the library alone.
  logic::NodeGroupLibrary::remove("b1");
  // The bundle was just taken out of the library by hand while its flag is still true. If undoing
  // the edit of the notes refreshed the library, the bundle would come back and the last check
  // would fail.
  open(bundle);
  bundle->set_notes(std::string("packed"));
  ok();
  cls->behaviors()->undo();
  EXPECT_FALSE(logic::NodeGroupLibrary::contains("b1"));
}

using PortPanelHistory = panel_fixture::PanelTest;

// A block that re-ports: the links of an output that went come back with it on undo, and go again on redo.
TEST_F(PortPanelHistory, RoutesCutFromFourToThreeTakeTheFourthOutputsLinksTillUndone) {
  // Static because the function registered below captures nothing, yet reads this table whenever a
  // Router's panel is created, which can be after this test body has ended.
  static const ui::forms::Table routes = ui::forms::Form<logic::logic::Router>("Router")
                                             .stepper("routes", 116, 32, 0)
                                             .accessors(&logic::logic::Router::get_routes, &logic::logic::Router::set_routes)
                                             .table();
  ui::nodeproperties::registerPropertyUI("logic.logic.Router", [](const logic::NodePtr& node) {
    return ui::forms::FormPanel::create(node, routes);
  });
  // The record gives both the number of routes and the number of outputs, and the check that
  // follows makes sure of four outputs before at(3) is used.
  auto router = block("logic.logic.Router", Dynamic::record({{"routes", 4}, {"outputCount", 4}}));
  auto sink = block("logic.logic.Value", Dynamic(), 300);
  ASSERT_EQ(router->outputs.size(), 4u);
  ASSERT_TRUE(logic::Link::connect(router->outputs.at(3), sink->inputs.at(0)));
  // This second link is the control: it hangs on the first output, which remains after the cut, so
  // the sink must go from two links to one and not to none.
  ASSERT_TRUE(logic::Link::connect(router->outputs.at(0), sink->inputs.at(1)));
  const std::string before = graphText();
  open(router);
  typeNumber(row<com::corvix::components::NumericStepper>("routes"), "3");
  EXPECT_EQ(router->outputs.size(), 3u);
  EXPECT_EQ(linkCount(sink), 1u) << "the fourth output's link went at once";
  ok();
  const std::string after = graphText();
  expectUndoneByteForByte(before, after);
  // The texts have been compared already, ending with the redo. This undo goes back to four routes
  // so that the live ports can be checked too: the fourth output is there again and holds its
  // link.
  cls->behaviors()->undo();
  ASSERT_EQ(router->outputs.size(), 4u);
  EXPECT_EQ(router->outputs.at(3)->links.size(), 1u);
}

}  // namespace panel_history_bundle_test
