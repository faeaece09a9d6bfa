// The game's class library: filing by map, refusals, lookups by id and by name, listing orders, emptying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EntityClass.hpp"
#include "game/Library.hpp"
#include "platform/system/Trace.hpp"

namespace library_test {

using core::EntityClass;

// Files small entity classes in a game::Library and checks which of its three maps takes each one,
// what the lookups return, how the lists are ordered and what emptying does. The make helper sets
// the name and both layer flags before a class is inserted, and names reduces a returned list to
// strings so that its order can be compared. Refusals and misses show up as trace messages, so a
// TraceCapture is set up before the calls it has to record.
std::shared_ptr<EntityClass> make(std::int32_t id, const std::string& name, bool bg = false, bool ui = false) {
  auto cls = EntityClass::create(id);
  cls->set_name(name);
  cls->bgGlobalLayer = bg;
  cls->uiGlobalLayer = ui;
  return cls;
}

std::vector<std::string> names(const std::vector<std::shared_ptr<EntityClass>>& list) {
  std::vector<std::string> out;
  for (const auto& cls : list) out.push_back(cls->get_name());
  return out;
}

TEST(LibraryTest, ClassesAreFiledByMapAndFoundById) {
  game::Library library;
  platform::system::TraceCapture trace;
  // The ids 0 and -1 give the names Bad0 and Bad1. One refusal would satisfy the trace check, so
  // the empty maps are what prove that both were turned away.
  for (std::int32_t bad : {0, -1}) library.insert(make(bad, "Bad" + std::to_string(-bad)));
  EXPECT_TRUE(trace.contains("refusing to insert library element with zero id:"));
  EXPECT_TRUE(library.objects.empty() && library.bgObjects.empty() && library.uiObjects.empty());

  auto fg = make(1, "Player");
  auto bg = make(2, "Sky", true, true);  // background wins over UI
  auto ui = make(3, "Score", false, true);
  for (const auto& cls : {fg, bg, ui}) library.insert(cls);
  EXPECT_EQ(library.objects.size(), 1u);
  EXPECT_EQ(library.bgObjects.size(), 1u);
  // Sky carries the UI flag too, so a size of 1, from Score alone, shows that it was filed once.
  EXPECT_EQ(library.uiObjects.size(), 1u);
  EXPECT_EQ(library.bgObjects.at(2), bg);
  EXPECT_EQ(library.byId(3), ui);
  EXPECT_EQ(library.byId(2), bg);

  EXPECT_EQ(library.byName("Player"), fg);
  EXPECT_EQ(library.byName("player"), nullptr);
  EXPECT_TRUE(trace.contains("Entity class not found in library - name:player"));
  EXPECT_EQ(library.byId(9), nullptr);
  EXPECT_TRUE(trace.contains("Entity class not found in library - id:9"));

  library.remove(2);
  EXPECT_EQ(library.bgObjects.size(), 0u);
  // Removing an id that is already gone leaves only a trace message.
  library.remove(2);
  EXPECT_TRUE(trace.contains("Entity class not found in library for DELETE:2"));
}

TEST(LibraryTest, ListsSortForegroundIgnoringCaseAndUIByCharacterCode) {
  game::Library fg, ui;
  std::int32_t id = 1;
  for (const char* name : {"bob", "Alice", "carl"}) {
    fg.insert(make(id++, name));
    ui.insert(make(id++, std::string(name) + "-ui", false, true));
  }
  // Alice comes first with or without regard to case, so these names cannot tell the two orders
  // apart; the mixed library below can.
  EXPECT_EQ(names(fg.get_allFG()), (std::vector<std::string>{"Alice", "bob", "carl"}));
  EXPECT_EQ(names(ui.get_allUI()), (std::vector<std::string>{"Alice-ui", "bob-ui", "carl-ui"}));

  game::Library mixed;
  mixed.insert(make(20, "Bob"));
  mixed.insert(make(21, "alice"));
  mixed.insert(make(22, "Zed", false, true));
  mixed.insert(make(23, "adam", false, true));
  mixed.insert(make(24, "Moon", true));
  mixed.insert(make(25, "earth", true));
  EXPECT_EQ(names(mixed.get_allFG()), (std::vector<std::string>{"alice", "Bob"}));
  // By character code Z (90) comes before a (97); ignoring case, adam would lead.
  EXPECT_EQ(names(mixed.get_allUI()), (std::vector<std::string>{"Zed", "adam"}));
  EXPECT_EQ(names(mixed.get_allBG()), (std::vector<std::string>{"earth", "Moon"}));
}

TEST(LibraryTest, RemoveAllCleansEachClassOnce) {
  game::Library library;
  library.insert(make(1, "A"));
  library.insert(make(2, "B", true));
  library.insert(make(3, "C", false, true));
  platform::system::TraceCapture trace;
  const auto cleaned = [&] {
    std::vector<std::string> out;
    for (const auto& line : trace.messages())
      if (auto at = line.find("cleanup class:"); at != std::string::npos) out.push_back(line.substr(at));
    return out;
  };
  library.removeAll();
  EXPECT_EQ(cleaned(), (std::vector<std::string>{"cleanup class:A", "cleanup class:B", "cleanup class:C"}));
  for (std::int32_t id : {1, 2, 3}) EXPECT_EQ(library.byId(id), nullptr);
  library.removeAll();
  // The capture keeps the earlier messages, so a count still at 3 means the second call cleaned
  // nothing.
  EXPECT_EQ(cleaned().size(), 3u);
}

}  // namespace library_test
