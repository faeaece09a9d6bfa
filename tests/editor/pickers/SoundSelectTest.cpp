// The sound picker on a packaged sound list, its uploads and deletes answered by a local web service: the
// levels and pages it lays out, what a click previews and reports, and how deletes and uploads change the list.
#include "editor/pickers/SoundSelect.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assets/SoundLibrary.hpp"
#include "assets/SoundList.hpp"
#include "base/events/SoundSelectEvent.hpp"
#include "editor/edits/SoundEdits.hpp"
#include "editor/level/GridFixture.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/MouseEvent.hpp"
#include "support/EditorRun.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ConfirmWindow.hpp"
#include "widgets/ConnectionAlert.hpp"
#include "widgets/CustomButton.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/ScrollBar.hpp"
#include "widgets/components/ScrollPane.hpp"

namespace {

using platform::events::Event;
using ui::SoundSelect;

// Folders "effects" and "music" (with a folder of its own), a hidden "legacy" and a sound of the top level's
// "effects" repeated, which the level keeps once.
const char* const kPickerSoundList = R"([
  {"effects": ["effects/jump.mp3", "effects/coin.mp3", "effects/achievement2.mp3"]},
  {"music": ["music/theme.tune.mp3", {"loops": ["music/loops/happy.mp3", "music/loops/calm.mp3"]}]},
  {"legacy": ["old/zap.mp3"]},
  {"effects": ["effects/jump.mp3", "effects/coin.mp3", "effects/achievement2.mp3"]}
])";

const std::string kLongUpload = "a_forty_character_name_of_a_souénd_x.mp3";  // 40 characters, the 32nd of two bytes

class SoundSelectTest : public gridtest::GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    useList(kPickerSoundList);
    overlay = std::make_shared<platform::display::Sprite>();
    app_->stage()->addChild(overlay);
    RunState::overlay = overlay;
    uploads({});
  }

  void useList(const std::string& text) {
    pkg.add("assets/soundlist.json", text);
    pkg.use();
  }
  void uploads(const std::vector<std::string>& names) {
    std::string json = "{\"objects\":[";
    for (std::size_t i = 0; i < names.size(); ++i) json += (i ? ",\"" : "\"") + names[i] + "\"";
    replies["list_uploads"] = nettest::Response{200, json + "]}", {}, false};
  }

  // A picker on the overlay as the Sound block's panel opens it, shown once its uploads are in.
  std::shared_ptr<SoundSelect> open(std::int32_t perPage = 24) {
    auto picker = SoundSelect::create(overlay, 0, 0, perPage);
    picker->addEventListener(events::SoundSelectEvent::SOUND_SELECTED, platform::events::Listener([this](Event& e) {
      const auto& chosen = static_cast<events::SoundSelectEvent&>(e);
      selected.push_back(chosen.soundName + " | " + chosen.soundURL);
    }));
    EXPECT_TRUE(nettest::pumpUntil([&] { return picker->get_visible() && picker->container; }));
    return picker;
  }

  // The named picture buttons of the level shown, in display order: "name" or "name (disabled)".
  static std::vector<std::string> buttons(const SoundSelect& picker) {
    std::vector<std::string> out;
    collect(*picker.pages, out);
    return out;
  }
  static void collect(const platform::display::DisplayObjectContainer& box, std::vector<std::string>& out) {
    for (int i = 0; i < box.get_numChildren(); ++i) {
      const auto child = box.getChildAt(i);
      if (const auto b = std::dynamic_pointer_cast<ui::IconButton>(child)) {
        out.push_back((b->get_label().empty() ? b->get_name() + " (bin)" : b->get_label()) +
                      (b->get_enabled() ? "" : " (disabled)"));
      } else if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child)) {
        collect(*inner, out);
      }
    }
  }
  static std::shared_ptr<ui::IconButton> find(const platform::display::DisplayObjectContainer& box,
                                              const std::string& name, bool bin = false) {
    for (int i = 0; i < box.get_numChildren(); ++i) {
      const auto child = box.getChildAt(i);
      const auto b = std::dynamic_pointer_cast<ui::IconButton>(child);
      if (b && b->get_name() == name && b->get_label().empty() == bin) return b;
      if (const auto inner = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(child))
        if (auto found = find(*inner, name, bin)) return found;
    }
    return nullptr;
  }
  static void click(const std::shared_ptr<platform::events::EventDispatcher>& target) {
    ASSERT_TRUE(target);
    target->dispatchEvent(std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::CLICK));
  }
  // A click on the label inside a button, as the pointer often lands.
  static void clickLabel(const std::shared_ptr<ui::IconButton>& button) {
    ASSERT_TRUE(button && button->getLabelRef());
    click(button->getLabelRef());
  }
  void openFolder(SoundSelect& picker, const std::string& name) { click(find(*picker.pages, name)); }

  // The delete requests so far, as their obj, after waiting for `n` of them.
  std::vector<std::string> deletes(std::size_t n) {
    nettest::pumpUntil([&] { return std::size_t(http.count("/api/asset_sound/delete")) >= n; });
    settle();
    std::vector<std::string> out;
    for (const auto& r : http.requests())
      if (r.path == "/api/asset_sound/delete")
        out.push_back(editorrun::EditorRun::queryValue(r.target, "asset_sound[obj]").value_or("<none>"));
    return out;
  }
  void confirmDeleteOf(SoundSelect& picker, const std::string& name) {
    click(find(*picker.pages, name, true));
    ASSERT_TRUE(picker.confirmPop);
    picker.confirmPop->confirm();
  }
  std::size_t alerts() const {
    std::size_t n = 0;
    for (int i = 0; i < overlay->get_numChildren(); ++i)
      if (std::dynamic_pointer_cast<ui::ConnectionAlert>(overlay->getChildAt(i))) ++n;
    return n;
  }

  std::shared_ptr<platform::display::Sprite> overlay;
  std::vector<std::string> selected;
};

TEST_F(SoundSelectTest, TheTopLevelWaitsForTheUploadsOnceARun) {
  auto picker = SoundSelect::create(overlay, 0, 0, 24);
  EXPECT_FALSE(picker->get_visible());
  EXPECT_FALSE(picker->container);
  // The dimming layer is under the window, on the overlay.
  ASSERT_TRUE(picker->modalBg);
  EXPECT_EQ(picker->modalBg->get_parent(), overlay);
  EXPECT_DOUBLE_EQ(picker->modalBg->get_alpha(), 0.7);
  EXPECT_LT(overlay->getChildIndex(picker->modalBg), overlay->getChildIndex(picker));
  ASSERT_TRUE(nettest::pumpUntil([&] { return picker->get_visible(); }));

  // "legacy" is never shown; the upload button shares the one 2 x 2 page.
  EXPECT_EQ(buttons(*picker), (std::vector<std::string>{"effects", "music", "uploaded (disabled)", "upload"}));
  EXPECT_EQ(picker->totalPages, 1);
  EXPECT_FALSE(picker->prev->get_enabled());
  EXPECT_FALSE(picker->next->get_enabled());
  EXPECT_FALSE(picker->up->get_enabled());
  EXPECT_EQ(picker->selectIndicator->get_text(), "None");
  // 2 x 2 folders: the panel 212 x 132, the window 230 x 225, centred 50 above the middle.
  EXPECT_DOUBLE_EQ(picker->get_width(), 230);
  EXPECT_DOUBLE_EQ(picker->get_height(), 225);
  EXPECT_DOUBLE_EQ(picker->get_x(), 365);
  EXPECT_DOUBLE_EQ(picker->get_y(), 157);

  picker->close();
  EXPECT_FALSE(picker->get_parent());
  EXPECT_FALSE(picker->modalBg);
  EXPECT_EQ(overlay->get_numChildren(), 0);

  // A second picker shows the same list at once, without asking again.
  auto again = SoundSelect::create(overlay, 0, 0, 24);
  EXPECT_TRUE(again->get_visible());
  EXPECT_EQ(buttons(*again), buttons(*picker));
  settle();
  EXPECT_EQ(http.count("/api/asset_sound/list_uploads"), 1);
}

TEST_F(SoundSelectTest, FoldersOpenToColumnsOfSoundsThatPreviewAndReport) {
  auto picker = open();
  openFolder(*picker, "effects");
  EXPECT_EQ(picker->crumbs, std::vector<std::string>{"effects"});
  EXPECT_TRUE(picker->up->get_enabled());
  // Numbered in the sorted order of the entry names.
  EXPECT_EQ(buttons(*picker), (std::vector<std::string>{"effects sound effect 1", "effects sound effect 2",
                                                         "effects sound effect 3"}));
  ASSERT_TRUE(picker->scrollPane);
  EXPECT_DOUBLE_EQ(picker->scrollPane->contentHeight, 96);
  EXPECT_DOUBLE_EQ(picker->get_width(), 348);
  EXPECT_DOUBLE_EQ(picker->get_height(), 493);

  clickLabel(find(*picker->pages, "effects/coin.mp3"));
  EXPECT_EQ(selected, std::vector<std::string>{"effects sound effect 2 | effects/coin.mp3"});
  EXPECT_EQ(picker->selectedSound, "effects/coin.mp3");
  EXPECT_EQ(picker->selectIndicator->get_text(), "effects sound effect 2");
  EXPECT_TRUE(world->soundLib->previewSound);

  // BACK stops the preview and shows the top level again.
  click(picker->up);
  EXPECT_FALSE(world->soundLib->previewSound);
  EXPECT_TRUE(picker->crumbs.empty());
  EXPECT_FALSE(picker->up->get_enabled());
  EXPECT_EQ(buttons(*picker).back(), "upload");

  // A level that mixes sounds and folders shows them all as folders; below "music" labels are file names.
  openFolder(*picker, "music");
  EXPECT_EQ(buttons(*picker), (std::vector<std::string>{"loops", "music/theme.tune.mp3"}));
  openFolder(*picker, "loops");
  EXPECT_EQ(buttons(*picker), (std::vector<std::string>{"calm", "happy"}));
  // A sound shown as a folder opens to an empty column.
  click(picker->up);
  openFolder(*picker, "music/theme.tune.mp3");
  EXPECT_TRUE(buttons(*picker).empty());
  EXPECT_EQ(picker->totalPages, 1);
  EXPECT_FALSE(picker->next->get_enabled());
  EXPECT_EQ(picker->levelStack.size(), 2u);
}

TEST_F(SoundSelectTest, PagesHoldTheGridAndTheUploadButtonAndClampTheirNumber) {
  // Top-level folders given, entries a page: grid, pages.
  struct Case {
    int folders, perPage, columns, rows, pages;
  };
  for (const Case c : {Case{3, 24, 2, 2, 1}, Case{4, 24, 2, 2, 2}, Case{24, 24, 5, 5, 1}, Case{25, 24, 5, 5, 2},
                       Case{30, 9, 3, 3, 4}}) {
    SCOPED_TRACE(std::to_string(c.folders) + " folders, " + std::to_string(c.perPage) + " a page");
    std::string list = "[";
    for (int i = 0; i < c.folders; ++i) list += (i ? "," : "") + std::string("{\"f") + std::to_string(100 + i) + "\":[\"s\"]}";
    SoundSelect::Level level = SoundSelect::nextLevel(*platform::dynamic::Json::parse(list + "]"));
    auto picker = open(c.perPage);
    const auto grid = picker->populate(level);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->x, c.columns);
    EXPECT_EQ(grid->y, c.rows);
    EXPECT_EQ(picker->totalPages, c.pages);
    EXPECT_EQ(picker->pages->get_numChildren(), c.pages);
    picker->close();
  }

  // Four entries on a 2 x 2 page: the upload button opens a page of its own, which "PAGE >" reaches.
  useList(R"([{"a":["x"]},{"b":["x"]},{"c":["x"]}])");
  EditorSession::current()->soundList = nullptr;
  auto picker = open();
  EXPECT_EQ(picker->totalPages, 2);
  EXPECT_TRUE(picker->next->get_enabled());
  click(picker->next);
  EXPECT_EQ(picker->get_page(), 1);
  EXPECT_FALSE(picker->next->get_enabled());
  EXPECT_TRUE(picker->prev->get_enabled());
  trace.clear();
  EXPECT_EQ(picker->set_page(5), 1);
  EXPECT_EQ(picker->set_page(-2), 0);
  EXPECT_TRUE(trace.contains("PAGE IS ABOVE MAX (5), set = 1"));
  EXPECT_TRUE(trace.contains("PAGE IS BELOW 0 (-2), set = 0"));
  // A level of sounds longer than a page is one scrolling column on one page.
  SoundSelect::Level many;
  for (int i = 0; i < 40; ++i) many["s" + std::to_string(100 + i)] = platform::Dynamic::list();
  picker->crumbs = {"f"};
  picker->updateDims(picker->populate(many, "f"));
  EXPECT_EQ(picker->totalPages, 1);
  EXPECT_DOUBLE_EQ(picker->scrollPane->contentHeight, 40 * 32);
  // Only the rows in view (and two below) are built; the others come as they scroll in, each in its place.
  EXPECT_EQ(buttons(*picker).size(), 15u);
  EXPECT_FALSE(find(*picker->pages, "s130"));
  frames(2);
  const auto bar = picker->scrollPane->get_vScrollbar();
  bar->set_value(640);
  bar->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  frames(1);
  const auto row = find(*picker->pages, "s130");
  ASSERT_TRUE(row);
  EXPECT_DOUBLE_EQ(row->get_y(), 30 * 32);
  EXPECT_EQ(row->get_label(), "f sound effect 31");
}

TEST_F(SoundSelectTest, UploadsAreListedByTheirOwnNamesAndDeletedAfterAConfirmation) {
  const std::string boing = "48213u/boing.mp3", longName = "48213u/" + kLongUpload, menu = "12u/menu/click.mp3";
  uploads({boing, longName, menu});
  auto picker = open();
  EXPECT_EQ(buttons(*picker), (std::vector<std::string>{"effects", "music", "uploaded", "upload"}));
  openFolder(*picker, "uploaded");
  // Cut at 32 characters, the two-byte one whole; "12u/menu/click.mp3" is "menu/click.mp3" (the whole rest).
  const std::string cut = "a_forty_character_name_of_a_soué";
  EXPECT_EQ(buttons(*picker), (std::vector<std::string>{"menu/click.mp3", menu + " (bin)", cut, longName + " (bin)",
                                                         "boing.mp3", boing + " (bin)"}));

  clickLabel(find(*picker->pages, longName));
  EXPECT_EQ(selected, std::vector<std::string>{longName + " | " + longName});
  EXPECT_EQ(picker->selectIndicator->get_text(), cut);
  EXPECT_TRUE(world->soundLib->previewSound);

  // Two delete clicks: the first question closes; cancelling deletes nothing.
  click(find(*picker->pages, boing, true));
  const auto first = picker->confirmPop;
  click(find(*picker->pages, menu, true));
  EXPECT_FALSE(first->get_parent());
  picker->confirmPop->onCancel();
  EXPECT_EQ(picker->soundList->uploadedCount(), 3);

  confirmDeleteOf(*picker, longName);
  confirmDeleteOf(*picker, menu);
  // Two requests on their own connections: the server may take either first.
  auto sent = deletes(2);
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{kLongUpload, "menu/click.mp3"}));
  EXPECT_EQ(buttons(*picker), (std::vector<std::string>{"boing.mp3", boing + " (bin)"}));
  EXPECT_DOUBLE_EQ(picker->scrollPane->contentHeight, 32);
  EXPECT_EQ(picker->soundList->uploadedCount(), 1);
  EXPECT_TRUE(trace.contains("Sound deleted successfully"));
  EXPECT_EQ(edits::pendingSoundDeletes(), 0u);

  // The last one gone, the folder is disabled when the top level is laid out again.
  confirmDeleteOf(*picker, boing);
  deletes(3);
  click(picker->up);
  EXPECT_EQ(buttons(*picker), (std::vector<std::string>{"effects", "music", "uploaded (disabled)", "upload"}));
}

TEST_F(SoundSelectTest, AFailedDeleteAlertsAndPutsTheNameBackWhileEachReplyEndsItsOwnRequest) {
  uploads({"48213u/a.mp3", "48213u/b.mp3"});
  replies["delete"] = nettest::Response{500, "", {}, false};
  auto picker = open();
  openFolder(*picker, "uploaded");
  confirmDeleteOf(*picker, "48213u/a.mp3");
  confirmDeleteOf(*picker, "48213u/b.mp3");
  EXPECT_EQ(edits::pendingSoundDeletes(), 2u);
  ASSERT_TRUE(nettest::pumpUntil([&] { return edits::pendingSoundDeletes() == 0; }));
  // Both replies reached their own handlers: two alerts, both names back, in the list and on screen.
  EXPECT_EQ(alerts(), 2u);
  const auto lines = trace.messages();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error: Sound delete Failure!"), 2);
  EXPECT_EQ(picker->soundList->uploadedCount(), 2);
  EXPECT_EQ(buttons(*picker),
            (std::vector<std::string>{"a.mp3", "48213u/a.mp3 (bin)", "b.mp3", "48213u/b.mp3 (bin)"}));

  // A picker closed before the reply still gets the name back into the run's list.
  confirmDeleteOf(*picker, "48213u/a.mp3");
  picker->close();
  picker.reset();
  ASSERT_TRUE(nettest::pumpUntil([&] { return edits::pendingSoundDeletes() == 0; }));
  EXPECT_EQ(EditorSession::current()->soundList->uploadedCount(), 2);
}

TEST_F(SoundSelectTest, AnUploadsResultIsChosenAndListed) {
  auto waiting = SoundSelect::create(overlay, 0, 0, 24);
  // Before the window is built there is no upload button to give back.
  trace.clear();
  waiting->onSoundUploadedHtml(std::nullopt);
  EXPECT_EQ(trace.messages(), (std::vector<std::string>{"ERROR: no sound returned from HTML",
                                                        "ERROR: unable to re-enable upload button"}));
  ASSERT_TRUE(nettest::pumpUntil([&] { return waiting->get_visible(); }));
  waiting->close();

  auto picker = open();
  click(picker->uploadBtn);
  EXPECT_FALSE(picker->uploadBtn->get_enabled());
  picker->onSoundUploadedHtml("48213u/new.mp3");
  EXPECT_TRUE(picker->uploadBtn->get_enabled());
  EXPECT_EQ(picker->selectIndicator->get_text(), "new.mp3");
  EXPECT_EQ(selected, std::vector<std::string>{"48213u/new.mp3 | 48213u/new.mp3"});
  EXPECT_EQ(picker->soundList->uploadedCount(), 1);
  // Not laid out again: the folder stays disabled until the top level is.
  EXPECT_FALSE(find(*picker->pages, "uploaded")->get_enabled());
}

TEST_F(SoundSelectTest, BadListsAndUploadsLeaveAWorkingPicker) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "[";
  std::string longList = "[";
  for (int i = 0; i < 100000; ++i) longList += (i ? ",\"s" : "\"s") + std::to_string(i) + "\"";
  longList += "]";
  struct Case {
    const char* what;
    std::string text;
    const char* traced;
    std::size_t buttonsShown;
  };
  for (const Case& c : {Case{"no JSON", "{\"effects\": [", "sound list is not JSON", 2},
                        Case{"no list", "{\"effects\": []}", "sound list is not an array", 2},
                        Case{"10,000 deep", deep, "sound list is not JSON", 2},
                        Case{"odd entries", R"([5, null, {"x": 3}, [1], {"f": ["s"]}])", "entries that are no sound or folder", 3},
                        Case{"100,000 long", longList, "left out", SoundSelect::MAX_LEVEL_ENTRIES + 2}}) {
    SCOPED_TRACE(c.what);
    useList(c.text);
    EditorSession::current()->soundList = nullptr;
    trace.clear();
    auto picker = open();
    EXPECT_TRUE(trace.contains(c.traced)) << c.traced;
    EXPECT_EQ(buttons(*picker).size(), c.buttonsShown);
    EXPECT_EQ(buttons(*picker).back(), "upload");
    picker->close();
  }

  // Uploads: only names are taken.
  for (const char* reply : {R"({"objects": 5})", R"([1, 2])", R"({"objects": [1, null, "48213u/a.mp3", {"x": 1}]})"}) {
    SCOPED_TRACE(reply);
    replies["list_uploads"] = nettest::Response{200, reply, {}, false};
    EditorSession::current()->soundList = nullptr;
    auto picker = open();
    EXPECT_LE(picker->soundList->uploadedCount(), 1);
    for (const auto& name : *picker->soundList->soundsJson.at(picker->soundList->soundsJson.length() - 1)
                                 .field("uploaded")
                                 .asList())
      EXPECT_TRUE(name.isText());
    picker->close();
  }
  EXPECT_TRUE(trace.contains("3 uploads that are no names, skipped"));
}

TEST(SoundSelectNames, FileNamesAndLevels) {
  for (const auto& [path, file] : std::vector<std::pair<std::string, std::string>>{
           {"music/loops/happy.tune.mp3", "happy"}, {"jump", "jump"}, {"a/b/", ""}, {".mp3", ""}})
    EXPECT_EQ(SoundSelect::filenameFromPath(path), file) << path;
}

}  // namespace
