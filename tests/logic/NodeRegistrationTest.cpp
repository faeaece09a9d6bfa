// The class registry: every block path makes its block, the blocks that keep start or per-entity state enter
// the reset registry as they are made, and blocks that must finish once shared are finished by the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/EntityClass.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "logic/components/Ad.hpp"
#include "logic/components/Attachment.hpp"
#include "logic/components/Calendar.hpp"
#include "logic/components/Clock.hpp"
#include "logic/components/Destroyer.hpp"
#include "logic/components/Emitter.hpp"
#include "logic/components/ExitGame.hpp"
#include "logic/components/FullScreen.hpp"
#include "logic/components/GameCenter.hpp"
#include "logic/components/Impulse.hpp"
#include "logic/components/Mailbox.hpp"
#include "logic/components/Message.hpp"
#include "logic/components/Motor.hpp"
#include "logic/components/PointAt.hpp"
#include "logic/components/Prox2.hpp"
#include "logic/components/RayCast.hpp"
#include "logic/components/SoundEffect.hpp"
#include "logic/components/Spawn.hpp"
#include "logic/components/Spawn2.hpp"
#include "logic/components/SpinMotor.hpp"
#include "logic/components/View.hpp"
#include "logic/data/ClipboardCopy.hpp"
#include "logic/data/ListCount.hpp"
#include "logic/data/ListEach.hpp"
#include "logic/data/ListModify.hpp"
#include "logic/data/ListOrder.hpp"
#include "logic/data/NumberList.hpp"
#include "logic/data/TextBlock.hpp"
#include "logic/data/TextCase.hpp"
#include "logic/data/TextCompare.hpp"
#include "logic/data/TextLength.hpp"
#include "logic/data/TextList.hpp"
#include "logic/data/TextSanitize.hpp"
#include "logic/data/ToNumber.hpp"
#include "logic/gameflow/Achievement.hpp"
#include "logic/gameflow/FrameRate.hpp"
#include "logic/gameflow/Leaderboard.hpp"
#include "logic/gameflow/Link.hpp"
#include "logic/gameflow/NextLevel.hpp"
#include "logic/gameflow/Pause.hpp"
#include "logic/gameflow/RestartGame.hpp"
#include "logic/gameflow/UserInfo.hpp"
#include "logic/hud/Alert.hpp"
#include "logic/hud/Bar.hpp"
#include "logic/hud/Cursor.hpp"
#include "logic/hud/Label.hpp"
#include "logic/logic/CloudStorage.hpp"
#include "logic/logic/DeviceCheck.hpp"
#include "logic/logic/Ease.hpp"
#include "logic/logic/Ease2.hpp"
#include "logic/logic/Expression.hpp"
#include "logic/logic/Filter.hpp"
#include "logic/logic/FlipFlop.hpp"
#include "logic/logic/Function.hpp"
#include "logic/logic/Gate.hpp"
#include "logic/logic/Global.hpp"
#include "logic/logic/Random.hpp"
#include "logic/logic/Repeater.hpp"
#include "logic/logic/Router.hpp"
#include "logic/logic/Storage.hpp"
#include "logic/logic/Switch.hpp"
#include "logic/logic/Value.hpp"
#include "logic/multiplayer/PlayerCheck.hpp"
#include "logic/multiplayer/PlayerCount.hpp"
#include "logic/multiplayer/SharedValue.hpp"
#include "logic/properties/Alpha.hpp"
#include "logic/properties/Animation.hpp"
#include "logic/properties/Blending.hpp"
#include "logic/properties/Colors.hpp"
#include "logic/properties/CustomProperty.hpp"
#include "logic/properties/DisplayOrder.hpp"
#include "logic/properties/Enabled.hpp"
#include "logic/properties/Extractor.hpp"
#include "logic/properties/Flip.hpp"
#include "logic/properties/Material.hpp"
#include "logic/properties/Physics.hpp"
#include "logic/properties/Position.hpp"
#include "logic/properties/Rotation.hpp"
#include "logic/properties/Scale.hpp"
#include "logic/properties/Shader.hpp"
#include "logic/properties/Spin.hpp"
#include "logic/triggers/Always.hpp"
#include "logic/triggers/Collision.hpp"
#include "logic/triggers/Controller.hpp"
#include "logic/triggers/InView.hpp"
#include "logic/triggers/Keyboard.hpp"
#include "logic/triggers/MouseClick.hpp"
#include "logic/triggers/MouseMove.hpp"
#include "logic/triggers/Once.hpp"
#include "logic/triggers/Proximity.hpp"
#include "logic/triggers/ProximityNape.hpp"
#include "logic/triggers/Shake.hpp"
#include "logic/triggers/Timer.hpp"
#include "logic/hud/UINode.hpp"

namespace node_registration {

// A HUD block as the HUD blocks register: through the registry it must be entered in its class.
class Hud : public logic::hud::UINode {
 public:
  // The constructor hands class and record straight to the HUD base and adds only a name, so
  // whatever the test sees for this block comes from UINode and the registry.
  Hud(const logic::EntityClassPtr& cls, const platform::Dynamic& record)
      : UINode(cls, record, logic::NodeSetup{.name = "Hud"}) {}
};

}  // namespace node_registration

// The path begins with "test." on purpose: the path test below keeps only names that begin with
// "logic.", so this helper needs no row in kBlocks.
REGISTER_NODE("test.logic.Hud", node_registration::Hud)

namespace {

using platform::Dynamic;

// One expected row: the path to create, a check of the resulting class, and whether making the
// block puts it in the reset registry. The rows serve twice, first as the complete list of known
// paths and then as the cases to run.
struct Registered {
  // Must match the registered path letter for letter, as it is both compared with the registry's
  // own list and used to create the block.
  const char* path;
  // A plain function pointer to one instantiation of the template below, so a row can name its
  // class without making a block of it.
  bool (*isClass)(const logic::Node&);
  // Sets the expected registry contents: with true, one entry after the first block and two after
  // the second; with false, none after either.
  bool resets;  // enters the reset registry as it is made
};

// Asks for exactly T. A dynamic_cast would also accept a class derived from T, and a path that
// made the wrong subclass would go unnoticed.
template <class T>
bool is(const logic::Node& node) {
  // Applied to a reference of a polymorphic type, typeid gives the class of the object itself and
  // not the static type Node.
  return typeid(node) == typeid(T);
}

// Every block class the run-time has; a new one must say here whether it resets.
const Registered kBlocks[] = {
    {"logic.NodeGroup", is<logic::NodeGroup>, false},
    {"logic.NodeGroupInput", is<logic::NodeGroupInput>, false},
    {"logic.NodeGroupOutput", is<logic::NodeGroupOutput>, false},
    {"logic.components.Ad", is<logic::components::Ad>, false},
    {"logic.components.Attachment", is<logic::components::Attachment>, true},
    {"logic.components.Calendar", is<logic::components::Calendar>, false},
    {"logic.components.Clock", is<logic::components::Clock>, false},
    {"logic.components.Destroyer", is<logic::components::Destroyer>, false},
    {"logic.components.Emitter", is<logic::components::Emitter>, true},
    {"logic.components.ExitGame", is<logic::components::ExitGame>, false},
    {"logic.components.FullScreen", is<logic::components::FullScreen>, false},
    {"logic.components.GameCenter", is<logic::components::GameCenter>, false},
    {"logic.components.Impulse", is<logic::components::Impulse>, false},
    {"logic.components.Mailbox", is<logic::components::Mailbox>, false},
    {"logic.components.Message", is<logic::components::Message>, false},
    {"logic.components.Motor", is<logic::components::Motor>, false},
    {"logic.components.PointAt", is<logic::components::PointAt>, false},
    {"logic.components.Prox2", is<logic::components::Prox2>, true},
    {"logic.components.RayCast", is<logic::components::RayCast>, true},
    {"logic.components.SoundEffect", is<logic::components::SoundEffect>, true},
    {"logic.components.Spawn", is<logic::components::Spawn>, true},
    {"logic.components.Spawn2", is<logic::components::Spawn2>, true},
    {"logic.components.SpinMotor", is<logic::components::SpinMotor>, false},
    {"logic.components.View", is<logic::components::View>, true},
    {"logic.data.ClipboardCopy", is<logic::data::ClipboardCopy>, false},
    {"logic.data.ListCount", is<logic::data::ListCount>, false},
    {"logic.data.ListEach", is<logic::data::ListEach>, true},
    {"logic.data.ListModify", is<logic::data::ListModify>, true},
    {"logic.data.ListOrder", is<logic::data::ListOrder>, false},
    {"logic.data.NumberList", is<logic::data::NumberList>, true},
    {"logic.data.TextBlock", is<logic::data::TextBlock>, true},
    {"logic.data.TextCase", is<logic::data::TextCase>, false},
    {"logic.data.TextCompare", is<logic::data::TextCompare>, true},
    {"logic.data.TextLength", is<logic::data::TextLength>, false},
    {"logic.data.TextList", is<logic::data::TextList>, true},
    {"logic.data.TextSanitize", is<logic::data::TextSanitize>, false},
    {"logic.data.ToNumber", is<logic::data::ToNumber>, false},
    {"logic.gameflow.Achievement", is<logic::gameflow::Achievement>, true},
    {"logic.gameflow.FrameRate", is<logic::gameflow::FrameRate>, true},
    {"logic.gameflow.Leaderboard", is<logic::gameflow::Leaderboard>, true},
    {"logic.gameflow.Link", is<logic::gameflow::Link>, false},
    {"logic.gameflow.NextLevel", is<logic::gameflow::NextLevel>, false},
    {"logic.gameflow.Pause", is<logic::gameflow::Pause>, false},
    {"logic.gameflow.RestartGame", is<logic::gameflow::RestartGame>, true},
    {"logic.gameflow.UserInfo", is<logic::gameflow::UserInfo>, false},
    {"logic.hud.Alert", is<logic::hud::Alert>, true},
    {"logic.hud.Bar", is<logic::hud::Bar>, true},
    {"logic.hud.Cursor", is<logic::hud::Cursor>, true},
    {"logic.hud.Label", is<logic::hud::Label>, true},
    {"logic.logic.CloudStorage", is<logic::logic::CloudStorage>, true},
    {"logic.logic.DeviceCheck", is<logic::logic::DeviceCheck>, false},
    {"logic.logic.Ease", is<logic::logic::Ease>, true},
    {"logic.logic.Ease2", is<logic::logic::Ease2>, true},
    {"logic.logic.Expression", is<logic::logic::Expression>, true},
    {"logic.logic.Filter", is<logic::logic::Filter>, true},
    {"logic.logic.FlipFlop", is<logic::logic::FlipFlop>, true},
    {"logic.logic.Function", is<logic::logic::Function>, false},
    {"logic.logic.Gate", is<logic::logic::Gate>, true},
    {"logic.logic.Global", is<logic::logic::Global>, true},
    {"logic.logic.Random", is<logic::logic::Random>, true},
    {"logic.logic.Repeater", is<logic::logic::Repeater>, true},
    {"logic.logic.Router", is<logic::logic::Router>, true},
    {"logic.logic.Storage", is<logic::logic::Storage>, false},
    {"logic.logic.Switch", is<logic::logic::Switch>, true},
    {"logic.logic.Value", is<logic::logic::Value>, true},
    {"logic.multiplayer.PlayerCheck", is<logic::multiplayer::PlayerCheck>, false},
    {"logic.multiplayer.PlayerCount", is<logic::multiplayer::PlayerCount>, false},
    {"logic.multiplayer.SharedValue", is<logic::multiplayer::SharedValue>, true},
    {"logic.properties.Alpha", is<logic::properties::Alpha>, false},
    {"logic.properties.Animation", is<logic::properties::Animation>, false},
    {"logic.properties.Blending", is<logic::properties::Blending>, false},
    {"logic.properties.Colors", is<logic::properties::Colors>, false},
    {"logic.properties.CustomProperty", is<logic::properties::CustomProperty>, true},
    {"logic.properties.DisplayOrder", is<logic::properties::DisplayOrder>, false},
    {"logic.properties.Enabled", is<logic::properties::Enabled>, false},
    {"logic.properties.Extractor", is<logic::properties::Extractor>, true},
    {"logic.properties.Flip", is<logic::properties::Flip>, false},
    {"logic.properties.Material", is<logic::properties::Material>, false},
    {"logic.properties.Physics", is<logic::properties::Physics>, false},
    {"logic.properties.Position", is<logic::properties::Position>, false},
    {"logic.properties.Rotation", is<logic::properties::Rotation>, false},
    {"logic.properties.Scale", is<logic::properties::Scale>, false},
    {"logic.properties.Shader", is<logic::properties::Shader>, true},
    {"logic.properties.Spin", is<logic::properties::Spin>, false},
    {"logic.triggers.Always", is<logic::triggers::Always>, false},
    {"logic.triggers.Collision", is<logic::triggers::Collision>, true},
    {"logic.triggers.Controller", is<logic::triggers::Controller>, true},
    {"logic.triggers.InView", is<logic::triggers::InView>, true},
    {"logic.triggers.Keyboard", is<logic::triggers::Keyboard>, true},
    {"logic.triggers.MouseClick", is<logic::triggers::MouseClick>, true},
    {"logic.triggers.MouseMove", is<logic::triggers::MouseMove>, true},
    {"logic.triggers.Once", is<logic::triggers::Once>, true},
    {"logic.triggers.Proximity", is<logic::triggers::Proximity>, true},
    {"logic.triggers.ProximityNape", is<logic::triggers::ProximityNape>, true},
    {"logic.triggers.Shake", is<logic::triggers::Shake>, false},
    {"logic.triggers.Timer", is<logic::triggers::Timer>, true},
};

// The first half compares the registered paths with the table in both directions; the second makes
// two blocks for each row, one without a record and one from a record, and checks class, id and
// reset registration.
TEST(NodeRegistrationTest, EveryPathMakesItsBlockAndOnlyTheResettingOnesEnterTheResetRegistry) {
  // The paths stay in the order in which the registry returns them. Only the table's side is
  // sorted below, so the comparison also requires paths() to be in ascending order.
  std::vector<std::string> known;
  for (const auto& path : logic::NodeRegistry::instance().paths())
    if (path.starts_with("logic.")) known.push_back(path);
  std::vector<std::string> listed;
  for (const auto& b : kBlocks) listed.emplace_back(b.path);
  // Strings sort by character code, where capitals come before small letters: "logic.NodeGroup"
  // stands ahead of "logic.components.Ad". Sorting here means the order of rows in the table does
  // not matter.
  std::sort(listed.begin(), listed.end());
  // Whole lists are compared, so a registered block without a row, a row without a registered
  // block and a row entered twice all fail.
  EXPECT_EQ(known, listed);

  // One class serves every row. What blocks leave in it adds up during the loop, so the checks
  // below look only at the block itself and at the reset registry.
  const auto cls = core::EntityClass::create(1);
  for (const auto& b : kBlocks) {
    // Adds the path to the message of each failure in this pass, as the checks themselves do not
    // say which row they belong to.
    SCOPED_TRACE(b.path);
    // Empties the reset registry before each row. The checks below compare its full contents, so a
    // block of an earlier row that is still alive must not be counted.
    logic::Node::cleanupAll();
    // The default Dynamic stands for "no record", the way a new block is made. The block stays in
    // scope to the end of the pass, which the last count relies on.
    const auto block = logic::Node::create(b.path, cls, Dynamic());
    // The lines below dereference the pointer, so a failed creation has to stop here. ASSERT
    // leaves the whole test function, so the rows after it are not run.
    ASSERT_TRUE(block);
    // The name printed on failure is the compiler's own spelling of the type, which may be
    // mangled.
    EXPECT_TRUE(b.isClass(*block)) << typeid(*block).name();
    // Comparing with a list that holds this very block checks more than the count: the entry must
    // be the pointer that create returned, and it must be there once.
    EXPECT_EQ(logic::Node::registered(), b.resets ? std::vector<logic::NodePtr>{block} : std::vector<logic::NodePtr>{});
    // A block made from a saved record takes the same road.
    const auto saved = logic::Node::create(b.path, cls, Dynamic::record({{"id", "A1B2C3D4E5F60789"}}));
    // Checked apart from the first block, as a constructor may fail only when it has a record to
    // read.
    ASSERT_TRUE(saved);
    // Each class has to pass the record down to the base for this to hold. A constructor that
    // dropped it would end up with a fresh id here.
    EXPECT_EQ(saved->get_id(), "A1B2C3D4E5F60789");
    // The first block is still alive, so a resetting class now has two entries. The registry holds
    // blocks weakly, and a block already released would be missing from this count.
    EXPECT_EQ(logic::Node::registered().size(), b.resets ? 2u : 0u);
  }
}

// A constructor cannot hand out a shared pointer to its own object, because no shared_ptr owns it
// yet. Blocks that enter themselves in a list therefore need a step after construction, and these
// checks show that create has carried it out by the time it returns.
TEST(NodeRegistrationTest, BlocksThatNeedToBeSharedAreFinishedByTheRegistry) {
  const auto cls = core::EntityClass::create(1);
  const auto emitter = logic::Node::create("logic.components.Emitter", cls, Dynamic());
  // The list is static and common to all emitters of the process. Exactly one entry means that
  // this emitter was added once and also that no earlier test left one behind.
  ASSERT_EQ(logic::components::Emitter::emitterNodes.size(), 1u);
  // Entries are weak. Locking this one must give the same object as create returned, which proves
  // that the entry was made from the owning pointer.
  EXPECT_EQ(logic::components::Emitter::emitterNodes[0].lock(), emitter);

  // A HUD block's class lists it; the HUD base makes it, not make_shared.
  const auto hud = logic::Node::create("test.logic.Hud", cls, Dynamic());
  // The registry returns a base pointer; the cast shows that the object behind it is the derived
  // HUD class and not a bare UINode.
  ASSERT_TRUE(std::dynamic_pointer_cast<node_registration::Hud>(hud));
  // The class was made for this test and its list began empty, so a size of 1 also rules out that
  // the constructor and the later step both entered the block.
  ASSERT_EQ(cls->uiElements.size(), 1u);
  EXPECT_EQ(cls->uiElements[0].first, hud);
  // The HUD block is absent: deriving from UINode does not by itself enter the reset registry. The
  // test does not empty the registry first, so it relies on no registered block of an earlier test
  // being alive.
  EXPECT_EQ(logic::Node::registered(), std::vector<logic::NodePtr>{emitter});
}

}  // namespace
