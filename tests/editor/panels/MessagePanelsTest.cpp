// The Message and Mailbox panels on real blocks in the real pop-up, over a small game of two classes and a level
// of named, unnamed and missing objects: the name and what reaches the block at once, the route written at the
// commit, the pickers that only "Choose objects to send to" enables, saved targets no picker can show, and a
// Mailbox's name registered in its class's list only at the commit, through undo and redo too.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/panels/MessageProperties.hpp"
#include "editor/panels/PanelFixture.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/components/Mailbox.hpp"
#include "logic/components/Message.hpp"
#include "support/EntitySupport.hpp"
#include "util/MailboxList.hpp"

namespace message_panels_test {

using com::corvix::components::ComboBox;
using com::corvix::components::InputText;
using com::corvix::components::RadioButton;
using logic::components::Mailbox;
using logic::components::Message;
using logic::components::MessageRoute;
using platform::Dynamic;
using ui::nodeproperties::MessageProperties;

// The two class ids the records use as targetClassId. The case of a class the game lacks must use
// an id that is neither of these, and it uses 9999.
constexpr std::int32_t kDoor = 5101, kCrate = 5102;

// Each test gets a fresh fixture, so the objects placed here never carry over from one test to the
// next. The Mailbox tests derive from it too, mainly for listedUnder().
class MessagePanels : public panel_fixture::PanelTest {
 protected:
  // The order matters: the base fixture comes first, then the classes go into the world's library,
  // then the level is made current, and last the objects are placed, since each object needs both
  // its class and the level.
  void SetUp() override {
    PanelTest::SetUp();
    world = game::World::get_instance();
    door = kind(kDoor, "Door");
    crate = kind(kCrate, "Crate");
    level = game::Level::create(Dynamic::record({{"id", 3}, {"name", "L"}}));
    {
      // The inner braces end this capture as soon as the level is set, so it cannot swallow what
      // the tests trace later.
      platform::system::TraceCapture quiet;
      world->set_level(level);
    }
    place(door, 71, "front");
    place(door, 72, "back");
    // An object with an empty name. The picker lists it as "no name", and its id is the one way to
    // tell it from the others.
    place(door, 73, "");
    place(crate, 81, "lid");
  }
  // Door is inserted before Crate, yet the class picker lists Crate first, so the tests rely on an
  // order by name and not on the order of the calls.
  std::shared_ptr<core::EntityClass> kind(std::int32_t id, const std::string& name) {
    auto c = core::EntityClass::create(id);
    c->set_name(name);
    world->library->insert(c);
    return c;
  }
  // Adds the object straight to the level the world already holds. This works after set_level
  // because the fixture and the world share the same level object.
  void place(const std::shared_ptr<core::EntityClass>& of, std::int32_t id, const std::string& name) {
    auto e = testsupport::entityOf(of, id);
    e->name = name;
    level->entities.set(e);
  }
  // With no argument the record is null. The cast gives null if the path makes a block of another
  // type.
  std::shared_ptr<Message> message(Dynamic record = Dynamic()) {
    return std::dynamic_pointer_cast<Message>(block("logic.components.Message", std::move(record)));
  }
  // Asks for the open panel on every call, so after a second open() it gives the new panel. A
  // pointer kept from before would still be the old one.
  std::shared_ptr<MessageProperties> messagePanel() const { return std::dynamic_pointer_cast<MessageProperties>(panel()); }
  // A combo box keeps its entries in one of two places: its items, or the pending items while
  // get_items() is null. Reading whichever applies lets a test look at the list without caring
  // whether the box has taken its items over yet.
  static std::vector<std::string> entries(const ComboBox& box) {
    std::vector<std::string> names;
    if (const auto items = box.get_items())
      for (const auto& item : *items) names.push_back(item.toText());
    else
      for (const auto& item : box.get_pendingItems()) names.push_back(item.toText());
    return names;
  }
  // A null selection becomes "none", which differs from "Any Object": that is a real entry and can
  // be selected.
  static std::string chosen(const ComboBox& box) {
    const Dynamic item = box.get_selectedItem();
    return item.isNull() ? std::string("none") : item.toText();
  }
  // Turns a name into the list position that choose() takes. With the entries "Any Object", "no
  // name", "back", "front", the name "front" gives 3. Of two equal names the first is taken. A
  // failed assertion here leaves this helper only; the calling test goes on.
  static void chooseNamed(const std::shared_ptr<ComboBox>& box, const std::string& name) {
    const auto names = entries(*box);
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    choose(box, static_cast<std::int32_t>(at - names.begin()));
  }
  // Blocks of the class listed under the name.
  std::size_t listedUnder(const std::string& name) const {
    // Uses find() and not an index, so that asking about an unknown name does not add an empty
    // list for it to the map. A missing name and an empty list both count as 0.
    const auto it = cls->mailboxes->boxMap.find(name);
    return it == cls->mailboxes->boxMap.end() ? 0 : it->second.size();
  }

  std::shared_ptr<game::World> world;
  std::shared_ptr<core::EntityClass> door, crate;
  std::shared_ptr<game::Level> level;
};

// A record with all target fields set. The flag is separate from the id, so a record can name a
// class alone: id 0 and false. With kDoor, 72 and true it means the door called "back".
Dynamic targeted(const char* route, std::int32_t classId, std::int32_t entityId, bool toEntity) {
  return Dynamic::record({{"msg", "open"}, {"route", route}, {"targetClassId", classId},
                          {"targetEntityId", entityId}, {"sendToEntity", toEntity}});
}

TEST_F(MessagePanels, ANamelessMessageOpensOnHelloWithItsRouteAndConfirmingStoresHello) {
  // The name is given as an explicit null, which the block keeps as no value at all. The assertion
  // below makes sure of that, so the "Hello" seen later can come only from the panel.
  auto m = message(Dynamic::record({{"msg", Dynamic()}, {"route", "SendToLastRaycast"}}));
  ASSERT_EQ(m->msg, std::nullopt);
  open(m);
  const auto p = expectPanel(
      {"row: kind:text field:labelValue value:Hello", "row: kind:radio field:myself value:false",
       "row: kind:radio field:contacted value:false", "row: kind:radio field:raycast value:true",
       "row: kind:radio field:lastSpawned value:false", "row: kind:radio field:allSpawned value:false",
       "row: kind:radio field:attached value:false", "row: kind:radio field:reply value:false",
       "row: kind:radio field:entities value:false", "row: kind:custom field:entityClassPicker value:none",
       "row: kind:custom field:entityPicker value:Any Object"},
      "Message");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->h, 200);
  // Both pickers are disabled because the saved route is not the one that chooses objects. The
  // class list is filled all the same, so it is ready when that route is picked.
  EXPECT_FALSE(messagePanel()->entityClassPicker->get_enabled());
  EXPECT_FALSE(messagePanel()->entityPicker->get_enabled());
  EXPECT_EQ(entries(*messagePanel()->entityClassPicker), (std::vector<std::string>{"Crate", "Door"}));
  // Nothing was typed, yet the commit writes the "Hello" that the field shows.
  ok();
  EXPECT_EQ(m->msg, std::optional<std::string>("Hello"));
  EXPECT_EQ(m->route, MessageRoute::SendToLastRaycast);
}

TEST_F(MessagePanels, SendToMyselfAfterChoosingObjectsClearsTheTargetsAtOnceAndTheRouteAtTheCommit) {
  auto m = message(targeted("SendToSelected", kDoor, 72, true));
  // Taken before the panel opens, so the undo is measured against the graph as it was before any
  // write, including those made at once.
  const std::string before = graphText();
  open(m);
  const auto p = messagePanel();
  EXPECT_TRUE(p->entityClassPicker->get_enabled());
  EXPECT_TRUE(p->entityPicker->get_enabled());
  EXPECT_EQ(chosen(*p->entityClassPicker), "Door");
  // Only the doors are listed; the crate's "lid" is not. After "Any Object" the order follows the
  // stored names, where the empty one sorts first. Sorted by the shown text, "no name" would come
  // last.
  EXPECT_EQ(entries(*p->entityPicker), (std::vector<std::string>{"Any Object", "no name", "back", "front"}));
  EXPECT_EQ(chosen(*p->entityPicker), "back");

  click(row<RadioButton>("myself"));
  EXPECT_FALSE(p->entityClassPicker->get_enabled());
  EXPECT_FALSE(p->entityPicker->get_enabled());
  EXPECT_EQ(chosen(*p->entityClassPicker), "none");
  // The object picker is emptied as well and does not fall back to "Any Object".
  EXPECT_EQ(chosen(*p->entityPicker), "none");
  EXPECT_EQ(m->targetClassId, 0) << "at once";
  EXPECT_EQ(m->targetEntityId, 0);
  // Between the click and the commit the block is in a mixed state: the route still says selected
  // objects while both target ids are already 0.
  EXPECT_EQ(m->route, MessageRoute::SendToSelected) << "the route waits for the commit";
  ok();
  EXPECT_EQ(m->route, MessageRoute::SendToSelf);
  EXPECT_FALSE(m->sendToEntity);
  // The ids are cleared at the click and the route is written at the commit, but both belong to
  // one undo step, because one visit to the pop-up makes one record.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

// The first two cases must store the same thing: leaving the object picker alone and choosing "Any
// Object" both mean the whole class, with id 0 and the flag false. Only a named object, such as
// "front" with id 71, sets the flag.
TEST_F(MessagePanels, ChosenObjectsStoreTheClassAndAnObjectOnlyWhenOneIsNamed) {
  struct Case {
    const char* entity;  // null: left on what the class's refill shows
    std::int32_t entityId;
    bool toEntity;
  };
  const Case cases[] = {{nullptr, 0, false}, {"Any Object", 0, false}, {"front", 71, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entity ? c.entity : "(class only)");
    // Starts from another route with zero targets, so every value checked at the end was written
    // by the panel.
    auto m = message(targeted("SendToSelf", 0, 0, false));
    open(m);
    const auto p = messagePanel();
    click(row<RadioButton>("entities"));
    EXPECT_TRUE(p->entityClassPicker->get_enabled());
    // The class has to be chosen before the object, because this choice fills the object picker
    // with the objects of that class.
    chooseNamed(p->entityClassPicker, "Door");
    EXPECT_TRUE(p->entityPicker->get_enabled());
    if (c.entity) chooseNamed(p->entityPicker, c.entity);
    ok();
    EXPECT_EQ(m->route, MessageRoute::SendToSelected);
    EXPECT_EQ(m->targetClassId, kDoor);
    EXPECT_EQ(m->targetEntityId, c.entityId);
    EXPECT_EQ(m->sendToEntity, c.toEntity);
  }
}

TEST_F(MessagePanels, TheNameIsWrittenAtOnceAsNameAndStatus) {
  // Real targets are saved here to show that editing the name alone, and then committing, leaves
  // them as they were.
  auto m = message(targeted("SendToSelected", kDoor, 71, true));
  open(m);
  type(row<InputText>("labelValue"), "shut");
  EXPECT_EQ(m->msg, std::optional<std::string>("shut"));
  EXPECT_EQ(m->get_status(), std::optional<std::string>("shut"));
  EXPECT_EQ(m->targetEntityId, 71) << "choosing objects keeps the targets";
  ok();
  EXPECT_EQ(m->targetEntityId, 71);
  EXPECT_TRUE(m->sendToEntity);
}

TEST_F(MessagePanels, SavedTargetsThePickersCannotShowAreTracedAndKeptWhenClosedUnchanged) {
  struct Case {
    const char* what;
    Dynamic record;
    const char* traced;
    // Defaults to false, so just the case that needs it sets it. Nothing puts the level back, so
    // the cases listed after that one also run without a current level; they use no targets and do
    // not depend on it. A new case that needs a level must stand before it.
    bool noLevel = false;
  };
  const Case cases[] = {
      {"a class the game lacks", targeted("SendToSelected", 9999, 71, true), "targetClassId 9999 is no class of the game"},
      {"an object of another level", targeted("SendToSelected", kDoor, 4242, true), "Error - object not found:4242"},
      {"no current level", targeted("SendToSelected", kDoor, 71, true), "Error - object not found:71", true},
      {"a route of no name", Dynamic::record({{"msg", "open"}, {"route", "SendNowhere"}}), "SendNowhere"},
      {"a name no field holds", Dynamic::record({{"msg", std::string(100000, 'm')}}), "more than a field holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.noLevel) {
      platform::system::TraceCapture quiet;
      world->set_level(nullptr);
    }
    // Cleared before the block is made, so a message counts whether it comes from reading the
    // record or from opening the panel.
    trace.clear();
    auto m = message(c.record);
    // Compares the block's own text and not the record, since the block may write fields that the
    // record left out.
    const std::string before = text(m);
    open(m);
    EXPECT_TRUE(trace.contains(c.traced));
    // The commit still runs here. It must not take a picker with nothing to show as a choice to
    // clear the target.
    ok();
    EXPECT_EQ(text(m), before);
    EXPECT_TRUE(records().empty());
  }
}

// The two halves end differently on the same entry. A saved id 73 survives because nothing is
// chosen; choosing "no name" by hand goes through the name, finds none, and leaves the class with
// id 0.
TEST_F(MessagePanels, AnUnnamedObjectIsFoundByItsIdAndWhenChosenSendsToItsClassWithATrace) {
  auto m = message(targeted("SendToSelected", kDoor, 73, true));
  const std::string before = text(m);
  open(m);
  EXPECT_EQ(chosen(*messagePanel()->entityPicker), "no name");
  ok();
  EXPECT_EQ(text(m), before);

  auto front = message(targeted("SendToSelected", kDoor, 71, true));
  open(front);
  chooseNamed(messagePanel()->entityPicker, "no name");
  ok();
  EXPECT_TRUE(trace.contains("an object without a name cannot be found by it"));
  EXPECT_EQ(front->targetClassId, kDoor);
  EXPECT_EQ(front->targetEntityId, 0);
  EXPECT_FALSE(front->sendToEntity);
}

class MailboxPanels : public MessagePanels {
 protected:
  // No value becomes an explicit null in the record, while an empty string stays an empty string.
  // The last test needs both.
  std::shared_ptr<Mailbox> mailbox(const std::optional<std::string>& msg) {
    return std::dynamic_pointer_cast<Mailbox>(
        block("logic.components.Mailbox", Dynamic::record({{"msg", msg ? Dynamic(*msg) : Dynamic()}})));
  }
};

TEST_F(MailboxPanels, TypingShowsTheNameAndTheCommitRegistersItUnderThatNameOnly) {
  auto box = mailbox("knock");
  // The block is listed from the moment it is made, before any panel opens, so the later counts
  // show moves between lists.
  ASSERT_EQ(listedUnder("knock"), 1u);
  const std::string before = graphText();
  open(box);
  ASSERT_TRUE(expectPanel({"row: kind:text field:labelValue value:knock"}, "Mailbox"));
  type(row<InputText>("labelValue"), "ring");
  EXPECT_EQ(box->get_status(), std::optional<std::string>("ring"));
  // Typing changes the status alone. The name and the list must change together at the commit, or
  // the block would be listed under a name other than its own.
  EXPECT_EQ(box->msg, std::optional<std::string>("knock"));
  EXPECT_EQ(listedUnder("knock"), 1u) << "still listening under its old name";
  ok();
  EXPECT_EQ(box->msg, std::optional<std::string>("ring"));
  EXPECT_EQ(listedUnder("knock"), 0u);
  EXPECT_EQ(listedUnder("ring"), 1u);
  const std::string after = graphText();

  // Undone, the block listens under the old name again, and only there; redone, under the new one.
  cls->behaviors()->undo();
  EXPECT_EQ(graphText(), before);
  // The same block object is checked after the undo, so the old name is put back into the block
  // the test holds. The class's list is checked apart, because equal graph text does not prove
  // that it followed.
  EXPECT_EQ(box->msg, std::optional<std::string>("knock"));
  EXPECT_EQ(listedUnder("knock"), 1u);
  EXPECT_EQ(listedUnder("ring"), 0u);
  cls->behaviors()->redo();
  EXPECT_EQ(graphText(), after);
  EXPECT_EQ(listedUnder("knock"), 0u);
  EXPECT_EQ(listedUnder("ring"), 1u);
}

TEST_F(MailboxPanels, AnEmptiedNameIsListedUnderNoNameAndANamelessBoxIsGivenHello) {
  auto box = mailbox("knock");
  open(box);
  type(row<InputText>("labelValue"), "");
  ok();
  // An emptied name is stored as an empty string and not as no value. The difference matters: no
  // value is replaced by "Hello" at the next commit.
  EXPECT_EQ(box->msg, std::optional<std::string>(""));
  EXPECT_EQ(box->get_status(), std::optional<std::string>(""));
  // Walks every list and not just the one under "knock", so a block left behind under any name,
  // the empty one included, would be found.
  for (const auto& [name, boxes] : cls->mailboxes->boxMap)
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), box), 0) << name;

  auto nameless = mailbox(std::nullopt);
  open(nameless);
  EXPECT_EQ(row<InputText>("labelValue")->get_text(), "Hello");
  ok();
  EXPECT_EQ(nameless->msg, std::optional<std::string>("Hello"));
  EXPECT_EQ(listedUnder("Hello"), 1u);
}

}  // namespace message_panels_test
