// The entity-class window on a real grid and a local service: the form each builder and layer gives, the
// physics switches, what a save sends and in what order, the replies (good, bad and failed), the create
// window's one "new", deleting a class with its objects, the parent list, team games' version checks and the
// hand-overs to the sprite editor and the behaviour window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/TagRegistry.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/content/EntityClassForm.hpp"
#include "editor/edits/ClassEdits.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/level/GridFixture.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/sprite/SpriteEdit.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Num.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Label.hpp"

namespace entity_window_test {

using platform::Dynamic;
using platform::events::Event;
using ui::EntityWindow;

// One request to the "entity_class" controller: its action, the id in its path (0: none) and its parameters
// in the order they were sent.
struct ClassRequest {
  std::string action;
  std::int32_t id = 0;
  std::vector<std::pair<std::string, std::string>> params;
  std::string param(const std::string& name) const {
    for (const auto& [n, v] : params)
      if (n == name) return v;
    return "<none>";
  }
  // Keeps the sending order, so a test can compare the whole sequence at once.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& p : params) out.push_back(p.first);
    return out;
  }
};

// Grid fixture with a scripted service. Each request the fallback handles goes through
// answerClass, which prefers a test's entry in classReplies; afterwards the tests read the request
// log back through classRequests and entityNews. The log is never cleared here, so counts add up
// over a whole test.
class EntityWindowTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    // The base goes first: the stage, the local service and the grid used below are inherited from
    // it.
    GridTest::SetUp();
    overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(overlay);
    // Windows opened over the editor land on this sprite. Tests that want alerts in the trace set
    // the pointer back to null.
    RunState::overlay = overlay;
    RunState::editingLayer = 1;
    // classReplies is looked up at each request, so a test may change an answer between two saves.
    http.fallback([this](const nettest::Request& r) { return answerClass(r); });
  }

  // Answers in a fixed order: the test's own reply for the action, then the built-in ones. A "new"
  // yields id 900 at version 1, an "update" repeats the id from its path at version 6, and other
  // actions get their name back.
  nettest::Response answerClass(const nettest::Request& r) {
    const auto parts = pathParts(r.path);
    if (parts.size() >= 2 && parts[0] == "entity_class") {
      if (const auto it = classReplies.find(parts[1]); it != classReplies.end()) return it->second;
      if (parts[1] == "new") return {200, R"({"id":900,"version":1})", {}, false};
      // For "/api/entity_class/update/3105" the parts are entity_class, update and 3105, so the
      // reply is id 3105, version 6. An update must carry its id in the path, since at(2) throws
      // without one.
      if (parts[1] == "update") return {200, "{\"id\":" + parts.at(2) + ",\"version\":6}", {}, false};
      return {200, "{\"method\":\"" + parts[1] + "\"}", {}, false};
    }
    const std::string action = parts.empty() ? std::string() : parts.back();
    // A new object gets the id 4001, unlike the class's 900, so the two cannot be confused.
    if (parts.size() >= 2 && parts[0] == "entity" && parts[1] == "new") return {200, R"({"id":4001})", {}, false};
    return {200, "{\"method\":\"" + action + "\"}", {}, false};
  }
  // The path's parts after the service's root ("/api").
  static std::vector<std::string> pathParts(const std::string& path) {
    std::vector<std::string> out;
    std::size_t at = path.find("/api/");
    // The 5 skips the length of "/api/". A path without it is split from its start.
    at = at == std::string::npos ? 0 : at + 5;
    while (at <= path.size()) {
      // When no slash is left, min turns npos into the path's length. The last part is then still
      // taken, and the next start lies past the end, which stops the loop. Empty parts, as from a
      // double slash, are dropped.
      const std::size_t slash = std::min(path.find('/', at), path.size());
      if (slash > at) out.push_back(path.substr(at, slash - at));
      at = slash + 1;
    }
    return out;
  }

  // The class requests so far, after waiting for `n` of them (0: none).
  std::vector<ClassRequest> classRequests(std::size_t n = 0) {
    // Waits for at least n, then settles, so a surplus request still shows up. A check for exactly
    // one therefore also proves that no second one followed.
    if (n > 0) nettest::pumpUntil([&] { return parsed().size() >= n; });
    settle();
    return parsed();
  }
  // Reads the whole request log afresh on each call and keeps only the class requests, in the
  // order they arrived.
  std::vector<ClassRequest> parsed() const {
    std::vector<ClassRequest> out;
    for (const auto& r : http.requests()) {
      const auto parts = pathParts(r.path);
      if (parts.size() < 2 || parts[0] != "entity_class") continue;
      // The id stays 0 when the path ends after the action, as it does for "new".
      ClassRequest req{parts[1], parts.size() > 2 ? platform::system::num::parseIntOr0(parts[2]) : 0, {}};
      // The parameters are taken from the target, which still carries the query string.
      const std::size_t q = r.target.find('?');
      const std::string query = q == std::string::npos ? std::string() : r.target.substr(q + 1);
      for (std::size_t at = 0; at < query.size();) {
        // The same use of min as in pathParts: the last pair has no "&" after it and runs to the
        // end of the query.
        const std::size_t amp = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, amp - at);
        const std::size_t eq = pair.find('=');
        std::string name = pagetext::urlDecode(pair.substr(0, eq));
        // Strips the wrapper around a field name. "entity_class[name]" has 18 characters: 13 go
        // for the prefix and 1 for the closing bracket, which leaves the 4 of "name".
        if (name.rfind("entity_class[", 0) == 0) name = name.substr(13, name.size() - 14);
        // The token is left out, so the name lists hold just the fields of the save itself.
        if (name != "auth_token") req.params.emplace_back(name, pagetext::urlDecode(pair.substr(eq + 1)));
        at = amp + 1;
      }
      out.push_back(std::move(req));
    }
    return out;
  }
  // Counts the object creations since the test began; unlike classRequests it neither waits nor
  // settles, so a test must pump first.
  std::size_t entityNews() const {
    std::size_t n = 0;
    for (const auto& r : http.requests())
      if (r.path.find("/entity/new") != std::string::npos) ++n;
    return n;
  }
  // The target of the first "entity/new", with its query.
  std::string firstEntityNew() const {
    // Decoded as a whole, so a test can search for "entity[entity_class_id]=900" with plain
    // brackets. Empty when no object was sent.
    for (const auto& r : http.requests())
      if (r.path.find("/entity/new") != std::string::npos) return pagetext::urlDecode(r.target);
    return {};
  }

  // A still class like the sample game's Player: not movable, solid, rectangle collider.
  std::shared_ptr<core::EntityClass> player(std::int32_t id = 3105) {
    auto cls = makeClass(id, "Player");
    cls->set_moves(false);
    cls->collider = std::string("rectangle");
    return cls;
  }
  // Sends only the CLICK event, without the press and release a real mouse would give.
  static void click(const std::shared_ptr<platform::display::DisplayObject>& target) {
    target->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  }
  // Opens the list (the box reads its choice from it) and closes it again.
  static void open(com::corvix::components::ComboBox& box) {
    Event e(Event::OPEN);
    box.onDropDown(e);
    box.onDropDown(e);
  }
  // Setting the index alone is not the whole pick: the SELECT event that follows is what a user's
  // choice would raise, and it must come after the index so that handlers read the new item.
  static void choose(com::corvix::components::ComboBox& box, std::int32_t index) {
    open(box);
    box.set_selectedIndex(index);
    box.dispatchEvent(std::make_shared<Event>(Event::SELECT));
  }
  // Compares pointers and counts repeats, so an object added twice gives 2 rather than passing as
  // present.
  std::int32_t levelCount(const std::shared_ptr<core::Entity>& e) const {
    std::int32_t n = 0;
    for (const auto& x : level->entities)
      if (x == e) ++n;
    return n;
  }

  std::map<std::string, nettest::Response> classReplies;  // by action
  std::shared_ptr<platform::display::Sprite> overlay;
};

// --- the frame and the form by builder and layer ---

TEST_F(EntityWindowTest, TitleNameFieldButtonsAndPhysicsColumnFollowTheBuilderAndTheLayer) {
  auto crate = makeClass(5, "Crate");
  auto placed = place(crate, 51, 2, 2);
  struct Case {
    const char* name;
    std::int32_t layer;
    // A function rather than a finished window, because the layer has to be set before the builder
    // runs.
    std::function<std::shared_ptr<EntityWindow>()> open;
    const char* title;
    bool nameField, deleteAll, physics;
  };
  const std::vector<Case> cases = {
      {"create, game", 1, [&] { return EntityWindow::buildCreateWindow(grid, 64, 32); }, "New Game Object", true, false,
       true},
      {"create, background", 0, [&] { return EntityWindow::buildCreateWindow(grid, 0, 0); }, "Background Object", true,
       false, false},
      {"create, interface", 2, [&] { return EntityWindow::buildCreateWindow(grid, 0, 0); }, "New UI Object", true,
       false, false},
      {"grid edit", 1, [&] { return EntityWindow::buildEditWindow(grid, placed); }, "Edit Game Object", true, true,
       true},
      {"library edit", 1, [&] { return EntityWindow::buildEditWindow(grid, crate); }, "Edit Game Object", false, false,
       true},
      {"library edit, interface", 2, [&] { return EntityWindow::buildEditWindow(grid, crate); }, "Edit UI Object",
       false, false, false},
      {"other layer", 7, [&] { return EntityWindow::buildEditWindow(grid, crate); }, "none", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before open() is called, since title and physics column depend on the layer at that
    // moment.
    RunState::editingLayer = c.layer;
    const auto window = c.open();
    ASSERT_TRUE(window);
    const auto& form = window->form();
    EXPECT_EQ(window->get_heading(), c.title);
    EXPECT_EQ(window->get_width(), 378);
    EXPECT_EQ(window->get_height(), 457);
    EXPECT_EQ(static_cast<bool>(form.entityName), c.nameField);
    EXPECT_EQ(static_cast<bool>(form.deleteButton), c.deleteAll);
    // The add button shares the delete button's flag: both belong to editing an object placed on
    // the grid, not to the create or library windows.
    EXPECT_EQ(static_cast<bool>(form.addButton), c.deleteAll);
    EXPECT_EQ(static_cast<bool>(form.moves), c.physics);
    EXPECT_EQ(static_cast<bool>(form.physicsBtn), c.physics);
    EXPECT_TRUE(window->closeOnGridClick);
    if (!c.physics) {
      // Fixed physics, written by the next save.
      const auto& cls = window->get_entityClass();
      // Layer 0, the background, makes the class still. Layers 2 and 7 leave it movable, though
      // without gravity, solidity or collisions.
      EXPECT_EQ(cls->get_moves(), c.layer != 0);
      EXPECT_FALSE(cls->gravityEnabled || cls->solid || cls->collides);
      EXPECT_EQ(cls->forward.value_or(""), "right");
      EXPECT_TRUE(window->get_entityClassDirty());
      EXPECT_TRUE(window->edit()->physicsDirty);
    }
    window->close();
  }
}

TEST_F(EntityWindowTest, TheFormOpensOnTheClassValues) {
  auto cls = makeClass(8, "Critter");
  auto parent = makeClass(9, "Beast");
  cls->updateParent(parent);
  // A value that is not among the choices, to see where the list falls back.
  cls->persistence = std::string("odd");
  cls->set_replicationPolicy(2);
  cls->restitution = 0.25;
  cls->density = 2;
  cls->collider = std::string("player");
  cls->solid = true;
  const auto window = EntityWindow::buildEditWindow(grid, cls);
  const auto& f = window->form();
  open(*f.persistence);
  open(*f.replication);
  EXPECT_EQ(f.persistence->get_selectedIndex(), 0) << "an unknown persistence shows the first choice";
  EXPECT_EQ(f.replication->get_selectedIndex(), 2);
  // The sliders use scaled numbers: restitution times 100, so 0.25 shows as 25, and density times
  // 50, so 2 shows as 100.
  EXPECT_DOUBLE_EQ(f.restitution->get_value(), 25);
  EXPECT_DOUBLE_EQ(f.density->get_value(), 100);
  EXPECT_TRUE(f.capsuleBtn->get_selected()) << "\"player\" is the capsule";
  EXPECT_FALSE(f.circleBtn->get_selected() || f.rectBtn->get_selected() || f.polyBtn->get_selected());
  // The two switches trade places: a solid class shows rotation and hides collisions, while one
  // that is not solid shows the reverse.
  EXPECT_TRUE(f.collides->get_visible() == false && f.physicsRot->get_visible());
  // The stored word for the capsule is "player". The literal "capsule" matches no shape, so none
  // of the four buttons may light up.
  cls->collider = std::string("capsule");
  // A second window is built because the first has already set its buttons from the old collider.
  const auto other = EntityWindow::buildEditWindow(grid, cls);
  for (const auto& b :
       {other->form().circleBtn, other->form().rectBtn, other->form().capsuleBtn, other->form().polyBtn})
    EXPECT_FALSE(b->get_selected());
}

// --- the physics switches ---

TEST_F(EntityWindowTest, MovableAndSolidKeepTheDependentSwitchesInStep) {
  auto cls = player();
  auto window = EntityWindow::buildEditWindow(grid, cls);
  auto& f = window->form();
  // The class starts still, so gravity is hidden, and density and direction cannot be changed
  // until it moves.
  EXPECT_FALSE(f.gravity->get_visible());
  EXPECT_FALSE(f.density->get_enabled());
  EXPECT_FALSE(f.dir->get_enabled());

  click(f.moves);  // ticked: a circle that falls
  EXPECT_TRUE(cls->get_moves());
  EXPECT_EQ(cls->collider.value_or(""), "circle");
  EXPECT_TRUE(f.gravity->get_visible() && f.gravity->get_selected());
  EXPECT_TRUE(f.density->get_enabled() && f.dir->get_enabled() && f.dirLabel->get_enabled());
  EXPECT_TRUE(f.circleBtn->get_selected());

  click(f.moves);  // unticked again: a rectangle
  EXPECT_EQ(cls->collider.value_or(""), "rectangle");
  EXPECT_FALSE(f.gravity->get_visible() || f.gravity->get_selected() || cls->gravityEnabled);
  EXPECT_FALSE(f.density->get_enabled() || f.dir->get_enabled());
  EXPECT_TRUE(f.rectBtn->get_selected() && !f.circleBtn->get_selected());

  // Rotation is switched on first, so that unticking solid has something to clear.
  click(f.physicsRot);
  ASSERT_TRUE(cls->get_physicsRotEnabled());
  click(f.solid);  // unticked: no collisions, no rotation
  EXPECT_FALSE(cls->solid || cls->collides || cls->get_physicsRotEnabled());
  // With solid off, the collisions switch appears in place of rotation, and bounce, friction and
  // the shape button are disabled.
  EXPECT_TRUE(f.collides->get_visible());
  EXPECT_FALSE(f.physicsRot->get_visible());
  EXPECT_FALSE(f.restitution->get_enabled() || f.friction->get_enabled());
  EXPECT_FALSE(f.polyBtn->get_enabled());
  EXPECT_TRUE(window->get_entityClassDirty() && window->edit()->physicsDirty);

  // Off the foreground the switches change nothing.
  RunState::editingLayer = 0;
  // The window was built on layer 1, so the layer must be read when the click arrives. A live
  // switch would have turned solid back to true here.
  click(f.solid);
  EXPECT_FALSE(cls->solid);
}

TEST_F(EntityWindowTest, EachHandlerWritesItsEditIntoTheClass) {
  auto cls = player();
  auto window = EntityWindow::buildEditWindow(grid, cls);
  auto& f = window->form();
  // Index 0 comes last, so "none" has to be written over "global" and cannot pass as a leftover
  // starting value.
  for (const auto& [index, value] : {std::pair{1, "local"}, {2, "global"}, {0, "none"}}) {
    choose(*f.persistence, index);
    EXPECT_EQ(cls->persistence.value_or(""), value);
  }
  choose(*f.replication, 1);
  EXPECT_EQ(cls->get_replicationPolicy(), 1);
  choose(*f.dir, 2);
  EXPECT_EQ(cls->forward.value_or(""), "left");
  f.restitution->set_value(50);
  f.density->set_value(50);
  f.friction->set_value(20);
  // Called by hand to carry the three slider values into the class. Friction and restitution are
  // divided by 100 and density by 50, so 50, 50 and 20 become 0.5, 1 and 0.2.
  f.physicsUpdate();
  EXPECT_DOUBLE_EQ(cls->restitution, 0.5);
  EXPECT_DOUBLE_EQ(cls->density, 1);
  EXPECT_DOUBLE_EQ(cls->friction, 0.2);
  click(f.capsuleBtn);
  // The capsule button writes "player", the same word that the form reads as a capsule when it
  // opens.
  EXPECT_EQ(cls->collider.value_or(""), "player");
  EXPECT_TRUE(f.capsuleBtn->get_selected() && !f.rectBtn->get_selected());

  // The page switch slides the columns and back.
  click(f.physicsBtn);
  EXPECT_TRUE(f.showingPhysics);
  EXPECT_EQ(f.physicsBtn->get_label(), "< Properties");
  // The columns slide over time, so the test runs until they reach their end position before it
  // checks the number.
  runUntil([&] { return f.columns->get_x() == ui::EntityClassForm::PHYSICS_SHIFT; }, 200);
  EXPECT_EQ(f.columns->get_x(), -349);
  click(f.physicsBtn);
  EXPECT_EQ(f.physicsBtn->get_label(), "Physics >");
}

// --- saving ---

TEST_F(EntityWindowTest, OkFromTheLibrarySendsOneUpdateWithTheFieldsInOrderAndClosesOnce) {
  auto cls = player();
  auto window = EntityWindow::buildEditWindow(grid, cls);
  int closes = 0;
  const auto sub = window->subscribe(ui::PopUp::CLOSE, platform::events::Listener([&](Event&) { ++closes; }));
  auto& f = window->form();
  // Two clicks bring moves back to false and the collider back to rectangle, but they leave the
  // class marked as edited, so OK has something to send.
  click(f.moves);
  click(f.moves);
  window->onOK();
  // The second OK must neither raise CLOSE again nor send another update.
  window->onOK();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(window->get_parent());
  const auto sent = classRequests(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, "update");
  EXPECT_EQ(sent[0].id, 3105);
  // Compares the order as well as the names, so adding, dropping or moving a field in the save
  // fails here.
  EXPECT_EQ(sent[0].names(),
            (std::vector<std::string>{
                "game_id", "name",    "layer",       "collisionFilter", "rows",        "cols",    "replication_policy",
                "ui",      "bg",      "persistence", "parent",          "forward",     "aabb_x",  "aabb_y",
                "aabb_w",  "aabb_h",  "moves",       "friction",        "restitution", "density", "collides",
                "solid",   "gravity", "physics_rot", "collider"}));
  EXPECT_EQ(sent[0].param("moves"), "false");
  EXPECT_EQ(sent[0].param("collider"), "rectangle");
  EXPECT_EQ(sent[0].param("game_id"), "7");
  // 6 is the version in the service's reply, which shows that the reply was read and stored, not
  // just that the request went out.
  EXPECT_EQ(cls->version, 6);
  EXPECT_TRUE(entityRequests().empty()) << "no object to save from the library";
}

TEST_F(EntityWindowTest, ACreateWindowSendsNewOnceAndTheObjectAndLaterEditsAfterItsReply) {
  classReplies["new"] = {200, R"({"id":900,"version":1})", {}, false};
  classReplies["new"].hang = true;  // held: every save meanwhile finds the "new" on its way
  auto window = EntityWindow::buildCreateWindow(grid, 96, 128);
  const auto entity = window->get_entity();
  const auto cls = window->get_entityClass();
  window->saveChanges();  // as opening the sprite editor does
  // The name changes between the two saves. The second therefore has a real edit to send, yet must
  // wait because the class has no id of its own to update.
  window->form().entityClassName->set_text("Blob");
  window->form().nameUpdate();
  window->saveChanges();  // and its return
  EXPECT_EQ(levelCount(entity), 1) << "into the level once";
  // The wait settles after the first request, so a second "new" would make this count 2.
  ASSERT_EQ(classRequests(1).size(), 1u);
  EXPECT_EQ(classRequests()[0].action, "new");
  EXPECT_EQ(classRequests()[0].id, 0) << "no id in the path";
  EXPECT_EQ(entityNews(), 0u) << "the object waits for the class's id";
  // The class counts as new until a reply has given it an id.
  EXPECT_TRUE(window->isNew());
}

TEST_F(EntityWindowTest, TheNewReplyGivesTheIdThenTheObjectAndOneUpdateForTheEditsMeanwhile) {
  auto window = EntityWindow::buildCreateWindow(grid, 96, 128);
  const auto entity = window->get_entity();
  const auto cls = window->get_entityClass();
  // An edit made before the reply is read.
  window->saveChanges();
  window->form().entityClassName->set_text("Blob");
  window->form().nameUpdate();
  window->saveChanges();
  // OK closes the window while work is still pending, so the steps after the reply must not depend
  // on it being open.
  window->onOK();
  // Three saves lead to two requests: the "new", then a single update in which the later edits are
  // gathered.
  const auto sent = classRequests(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].action, "new");
  EXPECT_EQ(sent[1].action, "update");
  EXPECT_EQ(sent[1].id, 900);
  EXPECT_EQ(sent[1].param("name"), "Blob");
  EXPECT_EQ(cls->get_id(), 900);
  // The reply's id must also reach the library, where the class is found under 900 from now on.
  EXPECT_EQ(world->library->byId(900), cls);
  EXPECT_EQ(levelCount(entity), 1);
  // The object's request is a separate one that may come later than the class update, so it gets a
  // wait of its own.
  nettest::pumpUntil([&] { return entityNews() >= 1; });
  EXPECT_EQ(entityNews(), 1u);
  // The object names its class by the id from the reply, so it cannot have been sent before that
  // reply was read.
  EXPECT_NE(firstEntityNew().find("entity[entity_class_id]=900"), std::string::npos) << firstEntityNew();
}

TEST_F(EntityWindowTest, ABadOrFailedSaveReplyLeavesTheClassItsIdAndItsEditsToSave) {
  struct Case {
    const char* name;
    nettest::Response reply;
    const char* traced;
  };
  const std::vector<Case> cases = {
      {"no JSON", {200, "<html>", {}, false}, "Unable to save changes!"},
      {"id x", {200, R"({"id":"x","version":9})", {}, false}, "Got invalid entity class id from server:x"},
      {"id 0", {200, R"({"id":0,"version":9})", {}, false}, "Got invalid entity class id from server:0"},
      {"id -3", {200, R"({"id":-3,"version":9})", {}, false}, "Got invalid entity class id from server:-3"},
      {"id 1e99", {200, R"({"id":1e99,"version":9})", {}, false}, "Got invalid entity class id from server:"},
      {"status 500", {500, R"({"error":"no"})", {}, false}, "Unable to save changes!"},
  };
  RunState::overlay = nullptr;  // alerts traced
  auto cls = player();
  // Neither the 9 in the bad replies nor the 6 of the default one, so taking over either version
  // would be noticed.
  cls->version = 4;
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    classReplies["update"] = c.reply;
    // Runs from 0 to 0.5 over the six cases, because expected goes up by one in each.
    cls->friction = 0.1 * static_cast<double>(expected);  // a request of its own: equal ones in flight are one
    auto window = EntityWindow::buildEditWindow(grid, cls);
    // Marks the class as edited, so that OK sends an update.
    window->form().nameUpdate();
    trace.clear();
    window->onOK();
    // The log covers the whole test, so the third case expects three requests in all, not one.
    ASSERT_EQ(classRequests(++expected).size(), expected);
    // The service having the request does not mean the editor has read the answer. The checks on
    // id, version and edits hold only once nothing is in flight.
    nettest::pumpUntil([&] { return window->edit()->inFlight() == 0; });
    EXPECT_TRUE(trace.contains(c.traced));
    EXPECT_EQ(cls->get_id(), 3105);
    // Several bad replies carry a readable version 9. It must be dropped along with the id,
    // leaving the class exactly as it was.
    EXPECT_EQ(cls->version, 4);
    EXPECT_TRUE(window->get_entityClassDirty()) << "the next OK sends the edits again";
  }
}

TEST_F(EntityWindowTest, AnUpdateForAClassWithoutAStoredIdIsNotSent) {
  // Id 0 marks a class the service has not stored yet, so there is no record an update could name.
  auto cls = player(0);
  auto window = EntityWindow::buildEditWindow(grid, cls);
  window->form().nameUpdate();
  trace.clear();
  window->onOK();
  EXPECT_TRUE(trace.contains("******* THIS SHOULD NEVER HAPPEN *******"));
  EXPECT_TRUE(trace.contains("      attempted to save a zero id"));
  // The save stops before a request is made, and the edits stay marked as unsaved.
  EXPECT_EQ(window->edit()->inFlight(), 0) << "nothing sent";
  EXPECT_TRUE(classRequests().empty());
  EXPECT_TRUE(window->get_entityClassDirty());
}

TEST_F(EntityWindowTest, WithoutTheRightToSaveNothingIsWrittenAndOkStillCloses) {
  core::Perms::perms = 0;
  auto cls = player();
  // A placed object is edited, so a class save and an object save would both be due if the right
  // were there.
  auto e = place(cls, 31, 1, 1);
  auto window = EntityWindow::buildEditWindow(grid, e);
  window->form().entityName->set_text("Hero");
  window->form().nameUpdate();
  trace.clear();
  window->onOK();
  EXPECT_TRUE(trace.contains("no permission to update entity class, skipping..."));
  // A refused save must not trap the user: the window goes away even though nothing was sent.
  EXPECT_FALSE(window->get_parent());
  EXPECT_TRUE(classRequests().empty());
  EXPECT_TRUE(entityRequests().empty());
}

TEST_F(EntityWindowTest, AClassNameTooLongOrWithControlCharactersIsRefusedAndTheRestSaved) {
  auto cls = player();
  // Two ways to be refused: 100000 characters, and a short name holding a control character and a
  // line break.
  for (const std::string& name : {std::string(100000, 'n'), std::string("Bad\x01Name\n")}) {
    cls->friction += 0.1;  // a request of its own: equal ones in flight are one
    auto window = EntityWindow::buildEditWindow(grid, cls);
    window->form().entityClassName->set_text(name);
    window->form().nameUpdate();
    trace.clear();
    window->onOK();
    EXPECT_TRUE(trace.contains("class name refused"));
    // The refusal happens before the class is changed, so the old name stays in memory as well as
    // in the request.
    EXPECT_EQ(cls->get_name(), "Player");
  }
  // One request for each bad name: the refusal concerns the name alone, and the update still goes
  // out with the old one.
  const auto sent = classRequests(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].param("name"), "Player");
}

// --- deleting ---

TEST_F(EntityWindowTest, DeleteAllTakesTheClassAndItsObjectsOnThisLevelAndSendsOneDestroy) {
  auto cls = makeClass(12, "Coin");
  auto other = makeClass(13, "Rock");
  auto a = place(cls, 61, 1, 1), b = place(cls, 62, 2, 1), rock = place(other, 63, 3, 1);
  // One entry for each class, so the size of 1 expected later means that only the deleted class
  // left the clipboard.
  grid->clipboard = {{0, 0, cls}, {1, 0, other}};
  auto window = EntityWindow::buildEditWindow(grid, a);
  // Cleared first, so that a true value afterwards can only come from the deletion.
  EditorSession::current()->libraryDirty = false;
  // The click only raises the question. Objects, class and clipboard are dealt with once confirm()
  // is called.
  click(window->form().deleteButton);
  const auto confirm = window->get_confirmPop();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->get_message(), "This is permanent. Are you sure?");
  confirm->confirm();
  EXPECT_EQ(levelCount(a) + levelCount(b), 0);
  EXPECT_EQ(levelCount(rock), 1);
  EXPECT_FALSE(world->library->byId(12));
  EXPECT_EQ(grid->clipboard.size(), 1u);
  EXPECT_TRUE(EditorSession::current()->libraryDirty);
  EXPECT_FALSE(window->get_parent());
  // Two objects go with the class, yet the class itself is destroyed with a single request.
  const auto sent = classRequests(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, "destroy");
  EXPECT_EQ(sent[0].id, 12);
}

TEST_F(EntityWindowTest, DeleteAllNeedsTheRightAndAFailedDestroyRaisesTheAlert) {
  auto cls = makeClass(12, "Coin");
  auto a = place(cls, 61, 1, 1);
  core::Perms::perms = 0;
  auto window = EntityWindow::buildEditWindow(grid, a);
  trace.clear();
  // Called directly, past the question, to test the check for the right itself.
  window->deleteAll();
  EXPECT_TRUE(trace.contains("no permission to delete entity class, skipping..."));
  EXPECT_EQ(levelCount(a), 1);
  EXPECT_EQ(world->library->byId(12), cls);
  // Unlike a refused save, a refused deletion leaves the window open.
  EXPECT_TRUE(window->get_parent());

  // The same window is used again, so the right must be read at each attempt and not remembered
  // from opening.
  core::Perms::perms = core::Perms::PERM_SAVE;
  RunState::overlay = nullptr;  // the alert traced
  classReplies["destroy"] = {500, "{}", {}, false};
  window->deleteAll();
  ASSERT_EQ(classRequests(1).size(), 1u);
  nettest::pumpUntil([&] { return trace.contains("Unable to delete this object type!"); });
  EXPECT_TRUE(trace.contains("Unable to delete this object type!"));
}

// --- the parent list ---

TEST_F(EntityWindowTest, TheParentListOffersNoClassThatWouldCloseALoop) {
  auto cls = makeClass(20, "Crate");
  auto rock = makeClass(21, "Rock");
  auto child = makeClass(22, "BigCrate");
  // BigCrate now descends from Crate. Making it Crate's parent would let the chain of parents run
  // in a circle.
  child->updateParent(cls);
  auto window = EntityWindow::buildEditWindow(grid, cls);
  auto items = Dynamic::makeList();
  window->form().parentPopulateCallback(items);
  std::vector<std::string> names;
  for (const auto& item : *items) names.push_back(item.toText());
  // Neither the class itself nor its descendant is offered; "None" stands first as the way to have
  // no parent.
  EXPECT_EQ(names, (std::vector<std::string>{"None", "Rock"}));

  // A name shared by a fit class and, later in the library, a descendant: the descendant is skipped.
  util::TagRegistry::get_instance()->unregisterClass("Rock");
  child->set_name(std::string("Rock"));
  ASSERT_EQ(child->get_name(), "Rock");
  auto& picker = *window->form().parentPicker;
  const auto pick = [&picker](const std::string& name) {
    // The choice carries only a name, so the handler has to find the class for it, and two classes
    // now answer to "Rock".
    picker.set_selectedItem(Dynamic(name));
    picker.dispatchEvent(std::make_shared<Event>(Event::SELECT));
  };
  trace.clear();
  pick("Rock");
  EXPECT_TRUE(trace.contains("skipping parent"));
  // The fit class, id 21, must win although the descendant with the same name comes later in the
  // search.
  EXPECT_EQ(cls->parent, rock);
  EXPECT_EQ(cls->parentId, 21);
  // Both the pointer and the stored id have to be cleared. A leftover id would still name the old
  // parent.
  pick("None");
  EXPECT_FALSE(cls->parent);
  EXPECT_EQ(cls->parentId, 0);
}

// --- team games ---

TEST_F(EntityWindowTest, InATeamGameTheFormWaitsForTheVersionAndAStaleClassesReload) {
  // The team id turns on the version check that the cases below rely on.
  world->set_devTeamId(4);
  struct Case {
    const char* name;
    // Sent as the raw reply body. Against the class's version 3, "3" is current and "5" is newer,
    // while the quoted x is valid JSON but no number and must lead to a reload.
    std::string version;
    nettest::Response fetch;
    bool reloaded;
  };
  const std::vector<Case> cases = {
      {"up to date", "3", {200, "{}", {}, false}, false},
      {"stale", "5", {200, R"({"entity_class":{"id":31,"name":"Reloaded","version":5}})", {}, false}, true},
      {"no number", "\"x\"", {200, "{}", {}, false}, true},
      {"stale, failed reload", "5", {500, "{}", {}, false}, true},
  };
  std::int32_t id = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new id for each case, so no class is carried over from the one before.
    ++id;
    auto cls = makeClass(id, "Team" + std::to_string(id));
    cls->version = 3;
    classReplies["version"] = {200, c.version, {}, false};
    classReplies["fetch"] = c.fetch;
    // The log keeps growing over the cases, so each one compares only the requests after this
    // point.
    const std::size_t before = classRequests().size();
    auto window = EntityWindow::buildEditWindow(grid, cls);
    EXPECT_FALSE(window->form().built()) << "the frame alone until the version is in";
    // This must come true in the last case too: a failed reload still ends with a usable form
    // rather than a bare frame.
    nettest::pumpUntil([&] { return window->form().built(); });
    EXPECT_TRUE(window->form().built());
    const auto sent = classRequests();
    std::vector<std::string> actions;
    for (std::size_t i = before; i < sent.size(); ++i) actions.push_back(sent[i].action);
    const std::vector<std::string> expected =
        c.reloaded ? std::vector<std::string>{"version", "fetch"} : std::vector<std::string>{"version"};
    EXPECT_EQ(actions, expected);
    window->close();
  }
}

// --- the sprite editor and the behaviour window ---

TEST_F(EntityWindowTest, TheSpriteEditorAndTheBehaviourWindowHideTheWindowUntilTheyClose) {
  auto cls = player();
  auto e = place(cls, 31, 1, 1);
  auto window = EntityWindow::buildEditWindow(grid, e);
  click(window->form().imageBtn);
  // The window keeps a pointer to the editor it opened, and that pointer is cleared once the
  // editor closes, as checked below.
  const auto drawing = window->get_drawingWindow();
  ASSERT_TRUE(drawing);
  EXPECT_EQ(drawing->get_parent(), overlay);
  EXPECT_FALSE(window->get_visible());
  drawing->close();
  EXPECT_TRUE(window->get_visible());
  EXPECT_FALSE(window->get_drawingWindow());
  EXPECT_EQ(classRequests(1).size(), 1u) << "the picture's return saves the class";

  click(window->form().behaviorBtn);
  const auto behavior = window->get_behaviorWin();
  ASSERT_TRUE(behavior);
  EXPECT_FALSE(window->get_visible());
  // Closing the behaviour window has to do two things: show the class window again and release the
  // pointer, so that the next click can open a new one.
  behavior->close();
  EXPECT_TRUE(window->get_visible());
  EXPECT_FALSE(window->get_behaviorWin());

  // Closing the class window takes an open behaviour window with it.
  click(window->form().behaviorBtn);
  const auto again = window->get_behaviorWin();
  ASSERT_TRUE(again);
  // The class window is hidden at this point, but closing it must still remove the behaviour
  // window, which would otherwise stay on screen without its owner.
  window->close();
  EXPECT_FALSE(again->get_parent());
}

}  // namespace entity_window_test
