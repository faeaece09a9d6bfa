// Clone strokes and their saves, the wheel menus, copy / cut / paste with the paste lock, deleting, and the
// entity window the grid opens.
#include <algorithm>

#include "GridFixture.hpp"
#include "base/RunState.hpp"
#include "editor/level/EntityWindow.hpp"
#include "editor/shell/Tutorial.hpp"
#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/dynamic/Json.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace {

using gridtest::EntityRequest;
using platform::Dynamic;
using Cell = std::pair<std::int32_t, std::int32_t>;

// Works against canned server replies: a test stores a reply under the action's name, acts on the
// grid, reads what was sent with entityRequests() and pumps until the grid stops waiting. The end
// of the wait shows in cloneSavesInFlight() for clone strokes and in awaitingIds for pastes.
// Alerts are counted on an overlay made afresh for each test.
class GridEditsTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    overlay = std::make_shared<platform::display::Sprite>();
    RunState::overlay = overlay;
    core::Perms::initialized = true;  // the fixture's save rights count as read from the server
  }

  // One clone stroke as the pointer input makes it: a new map at the press, a cell at a time, the save at the
  // release.
  std::vector<std::shared_ptr<core::Entity>> stroke(const std::vector<Cell>& cells) {
    grid->cloneList.emplace();
    for (const auto& [col, row] : cells) {
      grid->cellX = col;
      grid->cellY = row;
      grid->paintCell();
    }
    // Collected in the map's own order, which is also the order of the positions sent and of the
    // ids in the reply. The pointers are copied before the map is dropped.
    std::vector<std::shared_ptr<core::Entity>> made;
    for (const auto& kv : *grid->cloneList) made.push_back(kv.second);
    // The save has to start while the map still exists. The map is reset right after it, so a
    // reply that comes later cannot rely on cloneList and needs the save's own record of the
    // entities.
    grid->saveClones();
    grid->cloneList.reset();
    return made;
  }

  // Connection alerts shown so far.
  int alerts() const {
    int n = 0;
    // Alerts are found by name among the overlay's children. Tests that run several cases compare
    // with the count taken before, since an earlier case may have left its alert there.
    for (int i = 0; i < overlay->get_numChildren(); ++i)
      if (overlay->getChildAt(i)->get_name() == "connectionAlert") ++n;
    return n;
  }

  // A release over the menu's wedge at (dx, dy) from where it was shown.
  void choose(const std::shared_ptr<com::corvix::components::WheelMenu>& menu, double dx, double dy) {
    // The pointer has to move over the wedge before the release chooses it. The wedges are equal
    // and run clockwise from straight up: with two items, item 1 is the left half; with three, it
    // is centred straight down; with four, item 0 is the upper right and item 3 the upper left.
    menu->show(400, 300);
    app_->stage()->onMouseMove(400 + dx, 300 + dy);
    app_->stage()->onMouseButton(400 + dx, 300 + dy, platform::display::MouseButton::Left, false);
  }

  // Keeps the list's order, so a comparison also checks which entity got which id and not just
  // that the ids were handed out.
  static std::vector<std::int32_t> idsOf(const std::vector<std::shared_ptr<core::Entity>>& list) {
    std::vector<std::int32_t> out;
    for (const auto& e : list) out.push_back(e->get_id());
    return out;
  }
  static Cell cellOf(const core::Entity& e) {
    return {static_cast<std::int32_t>(e.gridPos.x), static_cast<std::int32_t>(e.gridPos.y)};
  }
  std::size_t countOf(const char* text) const {
    std::size_t n = 0;
    for (const auto& r : trace.records())
      if (r.message.find(text) != std::string::npos) ++n;
    return n;
  }

  std::shared_ptr<platform::display::Sprite> overlay;
};

// Follows a stroke from the painted cells to the single request and back to the ids. The cells,
// the positions sent and the reply's ids are matched by index, so a change in the order of any one
// of them gives entities the wrong server ids.
TEST_F(GridEditsTest, AStrokeSavesItsCellsInOneRequestAndTheReplyIdsGoInOrder) {
  auto cls = makeClass(4);
  grid->set_clone(cls);
  replies["clone"] = {200, R"({"ids":[31,32,33]})", {}, false};
  // The second visit of a cell in the same stroke makes nothing.
  const auto made = stroke({{1, 1}, {2, 1}, {2, 1}, {3, 2}});
  ASSERT_EQ(made.size(), 3u);
  // Before anything is pumped: waiting for the request below may let the reply in too.
  EXPECT_EQ(grid->cloneSavesInFlight(), 1u);
  const auto counter = core::Entity::nameCount;
  EXPECT_EQ(grid->cloneSavesInFlight(), 1u);

  const auto requests = entityRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].action, "clone");
  // Column and row joined by a slash, cells by commas. Cell 2/1 was painted twice but appears
  // once, because the second visit found it in the stroke's map.
  EXPECT_EQ(requests[0].var("positions"), "1/1,2/1,3/2");
  EXPECT_EQ(requests[0].var("game_id"), "7");
  EXPECT_EQ(requests[0].var("level_id"), "3");
  EXPECT_EQ(requests[0].var("entity_class_id"), "4");
  EXPECT_EQ(requests[0].var("name_count"), std::to_string(counter));
  const std::vector<Cell> cells{{1, 1}, {2, 1}, {3, 2}};
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_TRUE(made[i]->isMine);
    EXPECT_EQ(cellOf(*made[i]), cells[i]);
    EXPECT_EQ(level->cellContents(cells[i].first, cells[i].second), made[i]);
  }

  // The reply is handled only while pumping, so the ids may be compared only after the count of
  // saves in flight is back to 0.
  nettest::pumpUntil([&] { return grid->cloneSavesInFlight() == 0; });
  EXPECT_EQ(idsOf(made), (std::vector<std::int32_t>{31, 32, 33}));
  EXPECT_EQ(alerts(), 0);
}

// Both strokes get the same reply of two ids. The first has two entities and takes 41 and 42; the
// second has one, takes 41 and drops 42. Were the replies applied to one shared list, the second
// would overwrite or extend the first.
TEST_F(GridEditsTest, TwoStrokesInFlightEachFillOnlyTheirOwnEntities) {
  grid->set_clone(makeClass(4));
  replies["clone"] = {200, R"({"ids":[41,42]})", {}, false};
  const auto first = stroke({{1, 1}, {2, 1}});
  const auto second = stroke({{5, 5}});
  // Counted before pumping, which shows that a second stroke does not wait for the first one's
  // reply.
  EXPECT_EQ(grid->cloneSavesInFlight(), 2u);
  ASSERT_EQ(entityRequests(2).size(), 2u);
  nettest::pumpUntil([&] { return grid->cloneSavesInFlight() == 0; });
  EXPECT_EQ(idsOf(first), (std::vector<std::int32_t>{41, 42}));
  EXPECT_EQ(idsOf(second), (std::vector<std::int32_t>{41}));  // a surplus id is skipped
}

TEST_F(GridEditsTest, StrokesThatAreNotSent) {
  grid->set_clone(makeClass(4));
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* traced;
    std::size_t madeInLevel;
  };
  const std::vector<Case> cases{
      {"no map", [&] { grid->saveClones(); }, "unable to save null cloneList", 0},
      {"empty map", [&] { stroke({}); }, "no need to save empty clone list", 0},
      {"no save rights",
       [&] {
         // The rights are static and outlive this case, so they are put back right after the
         // stroke and not left to the next case or test. Painting needs no save right here: the
         // clones are made and only the request is held back.
         core::Perms::perms = core::Perms::PERM_EDIT;
         stroke({{7, 7}, {8, 7}});
         core::Perms::perms = core::Perms::PERM_SAVE;
       },
       "no permission to add clones, skipping...", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    c.act();
    EXPECT_TRUE(trace.contains(c.traced));
    EXPECT_EQ(grid->cloneSavesInFlight(), 0u);
  }
  // The unsent clones stay in the level.
  EXPECT_TRUE(level->cellContents(7, 7));
  EXPECT_TRUE(level->cellContents(8, 7));
  // Runs before the empty check so that a request still on its way would be seen and counted.
  settle();
  EXPECT_TRUE(entityRequests().empty());
}

// A reply without a list of ids is a failed save and alerts. Once there is a list, its entries are
// judged one by one: a bad or absent id leaves only its own entity with the provisional id.
TEST_F(GridEditsTest, BadCloneRepliesAlertOrSkipTheIdAndKeepTheEntities) {
  grid->set_clone(makeClass(4));
  struct Case {
    nettest::Response reply;
    bool alert;
    std::vector<std::int32_t> ids;  // 0: the provisional id stays
  };
  // Skipped as ids are text, 1e99 (outside the integer range), 0, -3 and 7.5. So [-3,12] changes
  // only the second entity, and the short list [21] only the first.
  const std::vector<Case> cases{
      {{200, R"({"ids":null})", {}, false}, true, {0, 0}},
      {{200, R"({"x":1})", {}, false}, true, {0, 0}},
      {{500, "", {}, false}, true, {0, 0}},
      {{200, R"({"ids":["x",1e99]})", {}, false}, false, {0, 0}},
      {{200, R"({"ids":[0,7.5]})", {}, false}, false, {0, 0}},
      {{200, R"({"ids":[-3,12]})", {}, false}, false, {0, 12}},
      {{200, R"({"ids":[21]})", {}, false}, false, {21, 0}},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body + " / " + std::to_string(c.reply.status));
    replies["clone"] = c.reply;
    const int before = alerts();
    // Cleared for each case, since an alert in an earlier case sets it and would make the check
    // below pass or fail for the wrong reason.
    grid->returningFromUIClick = false;
    // Each case paints a row of its own: the first uses 1/10 and 2/10, the seventh 1/16 and 2/16.
    // The clones of earlier cases stay in the level and must not be in the way.
    auto made = stroke({{1, 10 + row}, {2, 10 + row}});
    ++row;
    // Read before pumping, because a good reply replaces these ids and they could not be compared
    // afterwards.
    const std::vector<std::int32_t> provisional{made[0]->get_id(), made[1]->get_id()};
    nettest::pumpUntil([&] { return grid->cloneSavesInFlight() == 0; });
    EXPECT_EQ(alerts() - before, c.alert ? 1 : 0);
    EXPECT_EQ(grid->returningFromUIClick, c.alert);  // the failed save swallows the next release
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(made[i]->get_id(), c.ids[i] ? c.ids[i] : provisional[i]);
      EXPECT_FALSE(made[i]->get_cleaned());
    }
  }
}

// --- clipboard ---

TEST_F(GridEditsTest, PasteAnchorsTheTopLeftRowUnderThePointer) {
  auto a = makeClass(1, "A"), b = makeClass(2, "B"), c = makeClass(3, "C");
  struct Case {
    std::vector<Cell> rows;
    Cell at;
    std::vector<Cell> landed;
  };
  // The anchor is the leftmost entry of the top row, not the corner of the whole block. In the
  // first case the top row is 2 and its leftmost column 4, so 4/2 lands on 10/10 and everything
  // moves by +6, +8: 2/3 goes to 8/11, left of the pointer. The second case shows that duplicates
  // share a cell and that negative cells are allowed.
  const std::vector<Case> cases{
      {{{4, 2}, {2, 3}, {6, 2}}, {10, 10}, {{10, 10}, {8, 11}, {12, 10}}},
      {{{3, 4}, {3, 4}, {1, 5}}, {0, 0}, {{0, 0}, {0, 0}, {-2, 1}}},
      {{{0, -3}, {-1, -3}, {5, 9}}, {2, 2}, {{3, 2}, {2, 2}, {8, 14}}},
  };
  std::int32_t nextId = 500;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.landed.front().first);
    grid->clipboard.clear();
    const std::shared_ptr<core::EntityClass> classes[] = {a, b, c};
    for (std::size_t i = 0; i < k.rows.size(); ++i) grid->clipboard.push_back({k.rows[i].first, k.rows[i].second, classes[i]});
    grid->cellX = k.at.first;
    grid->cellY = k.at.second;
    std::string ids;
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < k.rows.size(); ++i) {
      // Running ids that differ for every entity in the test, so a swapped or reused id would show
      // in the comparison at the end.
      ids += (i ? "," : "") + std::to_string(nextId);
      expected.push_back(nextId++);
    }
    replies["new_list"] = {200, R"({"method":"new_list","ids":[)" + ids + "]}", {}, false};
    // The number of requests so far. Waiting for one more and taking the last one picks this
    // paste's request and not that of an earlier case.
    const auto sent = entityRequests().size();
    grid->paste();
    ASSERT_TRUE(grid->awaitingIds);
    // A copy of the list, since awaitingIds is emptied when the reply arrives and the entities are
    // still needed after that.
    const auto pasted = *grid->awaitingIds;
    ASSERT_EQ(pasted.size(), k.landed.size());
    // A second paste waits for the first one's ids.
    trace.clear();
    grid->paste();
    EXPECT_TRUE(trace.contains("Pending paste request in flight, ignore!"));

    const auto request = entityRequests(sent + 1).back();
    EXPECT_EQ(request.action, "new_list");
    EXPECT_EQ(request.var("game_id"), "7");
    EXPECT_EQ(request.var("level_id"), "3");
    const auto records = platform::dynamic::Json::parse(request.var("entities"));
    ASSERT_TRUE(records && records->isList());
    ASSERT_EQ(records->length(), pasted.size());
    for (std::size_t i = 0; i < pasted.size(); ++i) {
      EXPECT_EQ(cellOf(*pasted[i]), k.landed[i]);
      EXPECT_EQ(pasted[i]->entityClass, classes[i]);
      const auto rec = records->at(i);
      EXPECT_EQ(rec.field("n").asText(), pasted[i]->name);
      EXPECT_EQ(rec.field("x").toNumber(), k.landed[i].first);
      EXPECT_EQ(rec.field("y").toNumber(), k.landed[i].second);
      EXPECT_EQ(rec.field("cid").toInt(), classes[i]->get_id());
    }
    nettest::pumpUntil([&] { return !grid->awaitingIds; });
    EXPECT_EQ(idsOf(pasted), expected);
  }
  // Three cases with two paste() calls each leave three requests.
  EXPECT_EQ(entityRequests().size(), cases.size()) << "each refused paste sent nothing";
}

TEST_F(GridEditsTest, CopyKeepsCellAndClassOnlyAndPasteRefusesWithoutPointerOrClipboard) {
  auto cls = makeClass(1);
  auto e = place(cls, 9, 4, 2);
  // Renamed after placing, so the entity differs from its class. The clipboard has only a cell and
  // a class to offer, and a paste therefore makes a new object and not a copy of this one.
  e->name = "Renamed";
  trace.clear();
  grid->copySelectionList();
  EXPECT_TRUE(trace.contains("Nothing to copy, ignore..."));
  EXPECT_TRUE(grid->clipboard.empty());

  grid->selectedList = {e};
  grid->copySelectionList();
  ASSERT_EQ(grid->clipboard.size(), 1u);
  EXPECT_EQ(grid->clipboard[0].gx, 4);
  EXPECT_EQ(grid->clipboard[0].gy, 2);
  EXPECT_EQ(grid->clipboard[0].eClass, cls);
  EXPECT_EQ(grid->selectedList.size(), 1u) << "copy leaves the selection";

  // The clipboard still holds its row here, so only the tool can be the reason for the refusal.
  // Below it is the other way round: the right tool and an empty clipboard.
  grid->currentTool = EditingTool::Select;
  trace.clear();
  grid->paste();
  EXPECT_TRUE(trace.contains("Can only paste when using pointer."));
  grid->currentTool = EditingTool::Pointer;
  grid->clipboard.clear();
  trace.clear();
  grid->paste();
  EXPECT_TRUE(trace.contains("don't paste empty clipboard"));
  EXPECT_FALSE(grid->awaitingIds);
  settle();
  EXPECT_TRUE(entityRequests().empty());
}

// Pasting is stricter than cloning: the reply counts as a whole. Two ids for three entities, or
// one bad id among three, alerts and leaves all three provisional ids, where a clone save would
// have used the good ones. The lock must open in each case, or pasting would stay blocked.
TEST_F(GridEditsTest, BadPasteRepliesAlertAndReopenPastingWithProvisionalIds) {
  auto cls = makeClass(1);
  grid->clipboard = {{0, 0, cls}, {1, 0, cls}, {2, 0, cls}};
  const std::vector<nettest::Response> cases{
      {500, "", {}, false},
      {200, "", {}, false},
      {200, "{not json", {}, false},
      {200, R"({"method":"new_list","ids":null})", {}, false},
      {200, R"({"ids":null})", {}, false},
      {200, R"({"method":"new_list","ids":[1,2]})", {}, false},
      {200, R"({"method":"new_list","ids":["x",2,3]})", {}, false},
      {200, R"({"method":"new_list","ids":[1e99,2,3]})", {}, false},
  };
  std::int32_t row = 0;
  for (const auto& reply : cases) {
    SCOPED_TRACE(reply.body + " / " + std::to_string(reply.status));
    replies["new_list"] = reply;
    grid->cellX = 0;
    // A new row for each case, so the check that the entities are still in their cells is not
    // disturbed by those pasted before.
    grid->cellY = row++;
    const int before = alerts();
    const auto sent = entityRequests().size();
    grid->paste();
    ASSERT_TRUE(grid->awaitingIds);
    const auto pasted = *grid->awaitingIds;
    const auto provisional = idsOf(pasted);
    // Confirms that the request was really sent, so the alert comes from the reply and not from a
    // paste refused beforehand.
    ASSERT_EQ(entityRequests(sent + 1).size(), sent + 1) << "the paste goes out";
    nettest::pumpUntil([&] { return !grid->awaitingIds; });
    EXPECT_EQ(alerts() - before, 1);
    EXPECT_EQ(idsOf(pasted), provisional);
    for (const auto& e : pasted) EXPECT_EQ(level->cellContents(cellOf(*e).first, cellOf(*e).second), e);
  }
  EXPECT_TRUE(trace.contains("keep their provisional ids"));
}

// The two requests overlap with opposite outcomes: the paste succeeds and the delete fails. Each
// reply has to reach its own handler, whichever comes first.
TEST_F(GridEditsTest, ADeleteWhileAPasteWaitsLeavesThePastesReplyAlone) {
  auto cls = makeClass(1);
  grid->clipboard = {{0, 0, cls}};
  replies["new_list"] = {200, R"({"method":"new_list","ids":[77]})", {}, false};
  replies["destroy_list"] = {500, "", {}, false};
  grid->paste();
  ASSERT_TRUE(grid->awaitingIds);
  const auto pasted = grid->awaitingIds->front();
  // Sent before the paste's reply arrives: it neither drops that reply nor, failing, answers it.
  grid->selectedList = {place(cls, 5, 9, 9)};
  grid->deleteMultiSelectList(true);
  ASSERT_EQ(entityRequests(2).size(), 2u);
  // Waits for both results, since the order of the replies is not fixed. Stopping at the first
  // could check the id before it is set or the alert before it is shown.
  nettest::pumpUntil([&] { return !grid->awaitingIds && alerts() == 1; });
  EXPECT_EQ(pasted->get_id(), 77);
  EXPECT_TRUE(trace.contains("GRID SAVE FAIL"));
}

// --- delete ---

TEST_F(GridEditsTest, CutCopiesThenTakesTheSelectionOutWithoutReleasingIt) {
  auto cls = makeClass(1);
  auto e1 = place(cls, 5, 1, 1), e2 = place(cls, 6, 2, 1);
  grid->selectedList = {e1, e2};
  grid->copySelectionList();
  // With false the entities leave the level and the selection but are not cleaned up; with true
  // they would be. The server is told to destroy them either way, and the clipboard rows copied
  // just before do not depend on them.
  grid->deleteMultiSelectList(false);
  EXPECT_EQ(grid->clipboard.size(), 2u);
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_FALSE(level->cellContents(1, 1));
  EXPECT_FALSE(level->cellContents(2, 1));
  EXPECT_FALSE(e1->get_cleaned());
  EXPECT_FALSE(e2->get_cleaned());
  const auto request = entityRequests(1).at(0);
  EXPECT_EQ(request.action, "destroy_list");
  // The ids appear in the order of the selection.
  EXPECT_EQ(request.var("del_ids"), "5,6");
  EXPECT_EQ(request.var("game_id"), "7");
  EXPECT_FALSE(grid->selectLayer->get_visible());
}

TEST_F(GridEditsTest, DeleteSkipsMissingAndReleasedEntriesAndGoesOn) {
  auto cls = makeClass(1);
  auto e1 = place(cls, 5, 1, 1), gone = place(cls, 6, 2, 1), e3 = place(cls, 7, 3, 1);
  // Released while still selected. Together with the null entry this makes two kinds of stale
  // entry, placed between good ones to show that the loop goes past them.
  level->removeEntity(gone);
  gone->cleanup();
  grid->selectedList = {e1, nullptr, gone, e3};
  grid->selectIndicator->set_visible(false);  // as after any release
  trace.clear();
  grid->deleteSelected();
  EXPECT_EQ(entityRequests(1).at(0).var("del_ids"), "5,7");
  EXPECT_TRUE(e1->get_cleaned());
  EXPECT_TRUE(e3->get_cleaned());
  EXPECT_FALSE(level->cellContents(3, 1));
  EXPECT_TRUE(grid->selectedList.empty());
  // One for the null entry and one for the released entity. Both stay out of del_ids, which reads
  // 5,7.
  EXPECT_EQ(countOf("skipping a missing or released entity"), 2u);
}

TEST_F(GridEditsTest, DeleteIsRefusedOutsideEditingWithAWindowWhileSelectingOrWithNothingSelected) {
  auto cls = makeClass(1);
  auto e = place(cls, 5, 1, 1);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* traced;
  };
  const std::vector<Case> cases{
      {"running game", [&] { RunState::mode = RunState::PLAY_MODE; }, "skip delete mode:false cw:null"},
      {"window open",
       [&] { grid->currentWindow = ui::EntityWindow::buildCreateWindow(grid, 0, 0); },
       "skip delete mode:true cw:[object EntityWindow]"},
      {"rubber band", [&] { grid->selectIndicator->set_visible(true); }, "skip delete while selecting"},
      {"nothing selected", [&] { grid->selectedList.clear(); }, "no entity is selected, nothing to delete..."},
  };
  // Everything is put back before arrange() runs, so each case has a single reason to refuse.
  // Without that, the play mode of the first case would still block the later ones and trace the
  // wrong message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunState::mode = RunState::BUILD_MODE;
    grid->currentWindow = nullptr;
    grid->selectIndicator->set_visible(false);
    grid->selectedList = {e};
    c.arrange();
    trace.clear();
    grid->deleteSelected();
    EXPECT_TRUE(trace.contains(c.traced));
    EXPECT_EQ(level->cellContents(1, 1), e);
    EXPECT_FALSE(e->get_cleaned());
  }
  trace.clear();
  grid->selectedList.clear();
  // Called directly, as cut does, and so past the checks in deleteSelected(). The function has to
  // refuse an empty list by itself, or a request without ids would go out.
  grid->deleteMultiSelectList(true);
  EXPECT_TRUE(trace.contains("refusing to delete from empty select list"));
  settle();
  EXPECT_TRUE(entityRequests().empty());
}

// The rows to drop are the first, third and fifth, so removal has to work at both ends and in the
// middle. Columns 1 and 3 remain, in their old order, and each dropped row traces once.
TEST_F(GridEditsTest, DeletingAClassDropsExactlyItsClipboardRows) {
  auto a = makeClass(1), b = makeClass(2);
  grid->clipboard = {{0, 0, a}, {1, 0, b}, {2, 0, a}, {3, 0, b}, {4, 0, a}};
  auto window = ui::EntityWindow::buildCreateWindow(grid, 0, 0);
  trace.clear();
  window->classDeleted(1);
  ASSERT_EQ(grid->clipboard.size(), 2u);
  EXPECT_EQ(grid->clipboard[0].gx, 1);
  EXPECT_EQ(grid->clipboard[1].gx, 3);
  EXPECT_EQ(countOf("found deleted entity class in clipboard!"), 3u);
}

// --- menus and the entity window ---

TEST_F(GridEditsTest, TheFirstCopyTurnsItemOneOfTheCreateMenuFromCreateIntoPaste) {
  auto cls = makeClass(1);
  ASSERT_TRUE(grid->createMenu);
  EXPECT_EQ(grid->createMenu->get_name(), "createMenu1");
  grid->cellX = 3;
  grid->cellY = 4;
  const auto tutorial = ui::Tutorial::get_instance();
  // The tutorial is one shared instance, so the test sets the step it needs and stops the tutorial
  // once it has looked, before going on with the menu.
  tutorial->currentStep = ui::Tutorial::STEP_CREATE_BLOCK;
  choose(grid->createMenu, -45, 0);  // item 1 of two: the left half
  auto window = std::dynamic_pointer_cast<ui::EntityWindow>(grid->currentWindow);
  ASSERT_TRUE(window);
  // The tutorial moves on to the new window's picture.
  for (int i = 0; i < 200 && tutorial->currentStep == ui::Tutorial::STEP_CREATE_BLOCK; ++i) frames();
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_EDIT_BLOCK_SPRITE);
  tutorial->stopRunning();
  EXPECT_EQ(window->get_heading(), "New Game Object");
  ASSERT_TRUE(window->get_entity());
  EXPECT_EQ(window->get_entity()->record().field("grid_pos_x").toInt(), 3) << "the clicked cell";
  EXPECT_EQ(window->get_entity()->record().field("grid_pos_y").toInt(), 4);
  // Confirming has to clear currentWindow as well as take the window off the display. A leftover
  // pointer would make deleteSelected() refuse, as it does while a window is open.
  window->onOK();
  EXPECT_FALSE(grid->currentWindow);
  EXPECT_FALSE(window->get_parent());

  grid->selectedList = {place(cls, 5, 1, 1)};
  grid->copySelectionList();
  const auto menu = grid->createMenu;
  EXPECT_EQ(menu->get_name(), "createMenu2");
  EXPECT_EQ(menu->get_buttons().size(), 3u);
  EXPECT_EQ(menu->get_parent(), grid);
  grid->copySelectionList();
  EXPECT_EQ(grid->createMenu, menu) << "for good: a later copy keeps it";
  choose(grid->createMenu, 0, 45);  // item 1 of three: straight down
  // The paste has started, shown by the lock, and no window has opened: the same item no longer
  // creates an object.
  EXPECT_TRUE(grid->awaitingIds);
  EXPECT_EQ(entityRequests(1).at(0).action, "new_list");
  EXPECT_FALSE(grid->currentWindow);
}

// Cancel runs first on the same selection, so the later delete also shows that cancelling left the
// entity selected and unreleased.
TEST_F(GridEditsTest, SelectMenuCancelKeepsTheSelectionAndDeleteReleasesIt) {
  auto cls = makeClass(1);
  auto e = place(cls, 5, 1, 1);
  grid->selectedList = {e};
  ASSERT_TRUE(grid->selectMenu);
  choose(grid->selectMenu, 30, 30);  // item 1 of four: lower right, "Cancel"
  EXPECT_EQ(grid->selectMenu->get_selectedIndex(), 1);
  EXPECT_EQ(grid->selectedList.size(), 1u);
  choose(grid->selectMenu, -30, 30);  // item 2: lower left, "Delete"
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_TRUE(e->get_cleaned());
  EXPECT_EQ(entityRequests(1).at(0).var("del_ids"), "5");
}

// Cloning can start from the window's own button or from the menu. Both have to set the class to
// clone, and the menu's way also clears the selection and moves the tutorial on.
TEST_F(GridEditsTest, EditMenuOpensTheWindowOrStartsCloningTheSelectedClass) {
  auto cls = makeClass(1, "Crate");
  auto e = place(cls, 5, 1, 1);
  ASSERT_TRUE(grid->editMenu);
  grid->selectedList = {e};
  choose(grid->editMenu, 30, -30);  // item 0: upper right, "Edit"
  auto window = std::dynamic_pointer_cast<ui::EntityWindow>(grid->currentWindow);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->get_heading(), "Edit Game Object");
  EXPECT_EQ(window->get_entity(), e);
  window->clone();
  EXPECT_EQ(grid->get_clone(), cls);
  EXPECT_FALSE(window->get_parent()) << "closed by its clone";
  // Cleared so that the menu's "Clone" below has to set the class itself. Otherwise the value left
  // by the window would satisfy the check.
  grid->set_clone(nullptr);

  grid->selectedList = {e};
  const auto tutorial = ui::Tutorial::get_instance();
  tutorial->currentStep = ui::Tutorial::STEP_CLONE;
  choose(grid->editMenu, -30, -30);  // item 3: upper left, "Clone"
  EXPECT_EQ(grid->get_clone(), cls);
  EXPECT_TRUE(grid->selectedList.empty());
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_CLONE_DONE);
  tutorial->stopRunning();

  // Without a selection "Edit" builds no window.
  grid->selectedList.clear();
  trace.clear();
  choose(grid->editMenu, 30, -30);
  EXPECT_FALSE(grid->currentWindow);
  EXPECT_TRUE(trace.contains("cannot create edit window without an object"));
}

// Both refusals return null but trace different messages, so a missing object and a released one
// can be told apart.
TEST_F(GridEditsTest, TheEditWindowRefusesAMissingOrReleasedObject) {
  auto cls = makeClass(1);
  auto e = place(cls, 5, 1, 1);
  level->removeEntity(e);
  e->cleanup();
  trace.clear();
  EXPECT_FALSE(ui::EntityWindow::buildEditWindow(grid, std::shared_ptr<core::Entity>()));
  EXPECT_TRUE(trace.contains("cannot create edit window without an object"));
  EXPECT_FALSE(ui::EntityWindow::buildEditWindow(grid, e));
  EXPECT_TRUE(trace.contains("ERROR - somehow we tried to edit a cleaned object!"));
  // A null result alone would not show that a window had been added to the grid before the
  // refusal, so the children are searched too.
  for (int i = 0; i < grid->get_numChildren(); ++i) EXPECT_FALSE(std::dynamic_pointer_cast<ui::EntityWindow>(grid->getChildAt(i)));
}

}  // namespace
