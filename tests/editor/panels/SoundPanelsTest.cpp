// The Sound block's panel on a real block in the real pop-up over a loaded level, its browser and previews
// answered by a local web service: what a pick, a typed URL, the loop and the volume write and when, that one
// browser at a time belongs to a panel and none outlives it, and bad URLs, answers and lists.
#include <memory>
#include <string>
#include <vector>

#include "assets/SoundLibrary.hpp"
#include "assets/SoundType.hpp"
#include "base/events/SoundSelectEvent.hpp"
#include "editor/panels/SoundProperties.hpp"
#include "editor/panels/WebPanelFixture.hpp"
#include "editor/pickers/SoundSelect.hpp"
#include "logic/components/SoundEffect.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/media/SoundMixer.hpp"
#include "widgets/components/CheckBox.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/PushButton.hpp"

namespace sound_panels_test {

using assets::SoundType;
using logic::components::SoundEffect;
using platform::Dynamic;
using ui::SoundSelect;
using ui::nodeproperties::SoundEffectProperties;

// One catalogue record with two effects, and the refs the tests pick or store as soundURL are
// written the same way. A test that needs a broken catalogue swaps this text through useList.
const char* const kSoundList = R"([{"effects": ["effects/jump.mp3", "effects/coin.mp3"]}])";

// Fixture shared by the Sound tests: list, uploads answer and preview bases are in place before a
// panel opens, and the helpers below reach the browser through the overlay and the preview through
// the world's sound library.
class SoundPanels : public web_panel_fixture::WebPanelTest {
 protected:
  void SetUp() override {
    WebPanelTest::SetUp();
    useList(kSoundList);
    reply("list_uploads", json(R"({"objects": []})"));
    // Both bases are static, so SetUp writes them anew from this test's server. The first ends in
    // a slash and the second does not, yet the expected paths are "/audio/effects/jump.mp3" and
    // "/uploads/48213u/boing.mp3", so a change to how ref and base are joined shows up here.
    assets::SoundLibrary::audioAssetPath = http.url("/audio/");
    assets::SoundLibrary::audioUploadAssetPath = http.url("/uploads");
  }
  // Files the text under the catalogue's path and then puts the package into use. A session that
  // already holds a parsed list has to drop it as well, as the bad-list test does.
  void useList(const std::string& text) {
    pkg.add("assets/soundlist.json", text);
    pkg.use();
  }

  // Without a record the block starts with no sound and type Unknown. The cast gives null if the
  // path ever makes another class, and the tests use the result unchecked.
  std::shared_ptr<SoundEffect> sound(Dynamic record = Dynamic()) {
    return std::dynamic_pointer_cast<SoundEffect>(block("logic.components.SoundEffect", std::move(record)));
  }
  // The browsers on the overlay.
  static std::vector<std::shared_ptr<SoundSelect>> browsers() {
    std::vector<std::shared_ptr<SoundSelect>> out;
    // The cast skips whatever else sits on the overlay. The shared pointers in the result keep a
    // browser alive after it has left the overlay, which lets a test dispatch to a closed one.
    for (int i = 0; i < RunState::overlay->get_numChildren(); ++i)
      if (auto b = std::dynamic_pointer_cast<SoundSelect>(RunState::overlay->getChildAt(i))) out.push_back(b);
    return out;
  }
  // Dispatches the browser's selection event directly instead of clicking an entry, so the pair
  // need not be on the list: "48213u/boing.mp3" is picked although the catalogue lacks it. What is
  // tested is the panel's listening, not the browser's own rows.
  static void pick(SoundSelect& browser, const std::string& name, const std::string& ref) {
    browser.dispatchEvent(std::make_shared<events::SoundSelectEvent>(name, ref));
  }
  static std::shared_ptr<assets::SoundLibrary> lib() { return game::World::get_instance()->soundLib; }
  std::string graphText() const { return panel_fixture::graphTextOf(cls); }
  void expectUndoneByteForByte(const std::string& before, const std::string& after) {
    panel_fixture::expectUndoneByteForByte(cls, before, after);
  }
  // The text is set before the event, so a listener that reads the field on CHANGE finds the new
  // text.
  static void type(const std::shared_ptr<com::corvix::components::InputText>& field, const std::string& text) {
    field->set_text(text);
    field->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  }
};

TEST_F(SoundPanels, OpensOnTheBlocksSoundAndPreviewsItAtTheAudioBase) {
  struct Case {
    const char* what;
    Dynamic record;  // null: a URL on the local server
    const char* label;
    const char* previewPath;  // null: nothing previewed
    const char* traced;
  };
  // The stored ref decides the base: "effects/jump.mp3" is fetched under /audio, while
  // "48213u/boing.mp3" is fetched under /uploads and loses its prefix on the label. A URL block is
  // previewed from its own address and keeps the prompt as label, since no built-in sound is
  // chosen.
  const Case cases[] = {
      {"none yet", Dynamic::record({{"volume", 100}}), "Choose Sound", nullptr, "No sound selected yet"},
      {"library", Dynamic::record({{"soundName", "jump"}, {"soundURL", "effects/jump.mp3"}}), "jump",
       "/audio/effects/jump.mp3", "Preview sound:"},
      {"upload", Dynamic::record({{"soundName", "48213u/boing.mp3"}, {"soundURL", "48213u/boing.mp3"}}), "boing.mp3",
       "/uploads/48213u/boing.mp3", "Preview sound:"},
      {"URL", Dynamic(), "Choose Sound", "/ext/a.mp3", "Using a URL, no built-in sound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = sound(c.record.isNull() ? Dynamic::record({{"url", http.url("/ext/a.mp3")}}) : c.record);
    const std::string before = platform::dynamic::Json::stringify(b->data());
    // Requests pile up over the loop, so the count before opening tells this panel's preview from
    // those of earlier cases.
    const auto start = http.requests().size();
    trace.clear();
    auto p = open<SoundEffectProperties>(b);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->helpLink, std::optional<std::string>("Sound"));
    EXPECT_EQ(p->openPicker->get_label(), c.label);
    EXPECT_TRUE(trace.contains(c.traced)) << c.traced;
    if (c.previewPath) {
      // The request arrives only while events are pumped. The assertion after the wait keeps
      // back() from reading an older request, or an empty list, if none came.
      nettest::pumpUntil([&] { return http.requests().size() > start; });
      ASSERT_GT(http.requests().size(), start);
      EXPECT_EQ(http.requests().back().path, c.previewPath);
    }
    ok();
    EXPECT_FALSE(lib()->previewSound) << "closing stops the preview";
    EXPECT_EQ(platform::dynamic::Json::stringify(b->data()), before);
  }
  EXPECT_TRUE(records().empty()) << "opened and closed: nothing written";
}

TEST_F(SoundPanels, TypedURLsAreTheBlocksAtOnceAndItsValidationSpeaksAtTheCommit) {
  struct Case {
    const char* url;
    std::optional<std::string> message;
  };
  // An upper-case extension and a query after it both pass. The last URL breaks both rules and
  // gets only the .MP3 message, so the file type takes precedence over the scheme.
  const Case cases[] = {
      {"http://example.test/a/LOUD.MP3", std::nullopt},
      {"https://example.test/x.mp3?v=2", std::nullopt},
      {"ftp://example.test/a.mp3", "URL must start with 'http:' or 'https:'."},
      {"http://example.test/a.wav", "URL must point to an .MP3 file"},
      {"ftp://example.test/a.wav", "URL must point to an .MP3 file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto b = sound();
    auto p = open<SoundEffectProperties>(b);
    ASSERT_TRUE(p);
    const std::string whole = c.url;
    // The first four characters are "http" or "ftp:", neither a usable URL, yet the block must
    // take them: typing stores without judging.
    type(p->url, whole.substr(0, 4));
    EXPECT_EQ(b->get_url(), std::optional<std::string>(whole.substr(0, 4))) << "each text typed is stored";
    EXPECT_EQ(b->soundType, SoundType::URL);
    type(p->url, whole);
    // Emptying the field must not wipe the block's URL, so the message checked after OK is about
    // the whole URL and not about an empty one.
    type(p->url, "");
    EXPECT_EQ(b->get_url(), std::optional<std::string>(whole)) << "an emptied field leaves the last text";
    ok();
    EXPECT_EQ(b->errorMessage, c.message);
  }
}

TEST_F(SoundPanels, ALibrarySoundPickedAfterAURLClearsBothAndAURLAfterItKeepsTheLabel) {
  auto b = sound();
  const std::string before = graphText();
  auto p = open<SoundEffectProperties>(b);
  ASSERT_TRUE(p);
  // The URL goes in first so that the block is of type URL when the pick arrives; otherwise the
  // clearing checked below would have nothing to clear.
  type(p->url, "http://example.test/a.mp3");
  click(p->openPicker);
  ASSERT_EQ(browsers().size(), 1u);
  pick(*browsers().front(), "48213u/boing.mp3", "48213u/boing.mp3");
  EXPECT_EQ(p->url->get_text(), "");
  // Either an absent or an empty URL counts as cleared.
  EXPECT_FALSE(b->get_url() && !b->get_url()->empty());
  EXPECT_EQ(b->soundType, SoundType::Upload);
  // The block keeps the full name with its prefix; only the label is shortened, to what follows
  // the slash.
  EXPECT_EQ(b->get_soundName(), std::optional<std::string>("48213u/boing.mp3"));
  EXPECT_EQ(p->openPicker->get_label(), "boing.mp3") << "the owner's prefix hidden";
  ok();
  // The typed URL and the pick belong to one pop-up session and make a single undo step, which has
  // to lead back to the graph before both.
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());

  p = open<SoundEffectProperties>(b);
  EXPECT_EQ(p->openPicker->get_label(), "boing.mp3");
  // A pick and an opening set the label, typing a URL does not. The block has already lost its
  // soundName while the button still reads "boing.mp3"; the next opening reads the block and falls
  // back to the prompt.
  type(p->url, "http://example.test/b.mp3");
  EXPECT_EQ(b->soundType, SoundType::URL);
  EXPECT_FALSE(b->get_soundName());
  EXPECT_EQ(p->openPicker->get_label(), "boing.mp3") << "until the panel opens again";
  ok();
  p = open<SoundEffectProperties>(b);
  EXPECT_EQ(p->openPicker->get_label(), "Choose Sound");
  ok();
}

TEST_F(SoundPanels, OneBrowserAPanelAndNoneChangesTheBlockOnceThePopUpIsShut) {
  auto b = sound();
  auto p = open<SoundEffectProperties>(b);
  ASSERT_TRUE(p);
  click(p->openPicker);
  ASSERT_EQ(browsers().size(), 1u);
  // Held so that the browser can still be dispatched to once the second click has taken it off the
  // overlay.
  const auto first = browsers().front();
  click(p->openPicker);
  ASSERT_EQ(browsers().size(), 1u) << "a further click closes the browser open before";
  const auto second = browsers().front();
  EXPECT_NE(first, second);
  // If the panel kept listening to the browser it replaced, this pick would change the type from
  // Unknown to S3.
  pick(*first, "jump", "effects/jump.mp3");
  EXPECT_EQ(b->soundType, SoundType::Unknown) << "a closed browser speaks to no panel";
  pick(*second, "jump", "effects/jump.mp3");
  EXPECT_EQ(b->soundType, SoundType::S3);
  ok();
  EXPECT_TRUE(browsers().empty()) << "the pop-up's close takes the browser with it";
  ASSERT_EQ(records().size(), 1u);
  // Taken after the commit, so a late pick of another sound, "coin", would show as a difference
  // from the stored "jump". A repeat of "jump" could pass unnoticed.
  const std::string after = graphText();
  pick(*second, "coin", "effects/coin.mp3");
  pick(*first, "coin", "effects/coin.mp3");
  EXPECT_EQ(graphText(), after) << "no pick after the close changes the block";
  EXPECT_EQ(records().size(), 1u);

  // Deleted from the pop-up: the browser goes and the preview stops all the same.
  auto other = sound(Dynamic::record({{"soundName", "jump"}, {"soundURL", "effects/jump.mp3"}}));
  p = open<SoundEffectProperties>(other);
  click(p->openPicker);
  ASSERT_EQ(browsers().size(), 1u);
  // Confirms that a preview exists before Delete; without this the last check would also hold if
  // none had ever started.
  EXPECT_TRUE(lib()->previewSound);
  // Delete leaves the pop-up by another way than OK, so the clean-up of browser and preview must
  // not hang on the commit alone.
  click(props()->deleteBtn);
  EXPECT_TRUE(browsers().empty());
  EXPECT_FALSE(lib()->previewSound);
}

TEST_F(SoundPanels, LoopAndVolumeWaitForTheCommitAndLettingGoOfTheSliderReplays) {
  auto b = sound(Dynamic::record({{"soundName", "jump"}, {"soundURL", "effects/jump.mp3"}, {"volume", 100}}));
  const std::string before = graphText();
  auto p = open<SoundEffectProperties>(b);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->volume->get_value(), 100);
  // Kept to compare with the preview after the slider is let go: a different object means a new
  // start rather than the old sound playing on.
  const auto opened = lib()->previewSound;
  ASSERT_TRUE(opened);
  // The fraction is dropped, not rounded: 42.7 is stored as 42, where rounding would give 43.
  p->volume->set_value(42.7);
  p->volume->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  click(p->loop);
  EXPECT_EQ(b->get_volume(), 100);
  EXPECT_FALSE(b->loop);
  // By now the slider and the loop box have changed but the block has not, so the replay on
  // release comes before the commit.
  mouse(p->volume, platform::events::MouseEvent::MOUSE_UP);
  EXPECT_NE(lib()->previewSound, opened) << "the preview starts again";
  ok();
  EXPECT_EQ(b->get_volume(), 42) << "as a whole number";
  EXPECT_TRUE(b->loop);
  ASSERT_EQ(records().size(), 1u);
  expectUndoneByteForByte(before, graphText());
}

TEST_F(SoundPanels, BadURLsAnswersAndListsLeaveAWorkingPanelThatWritesNothingUnasked) {
  // A URL too long for the field: traced, the field empty, the block keeps it.
  const std::string huge = "http://example.test/" + std::string(100000, 'a') + ".mp3";
  // The URL is 20 + 100000 + 4 = 100024 bytes long. The field stays empty, and OK must not take
  // that emptiness for an edit and overwrite the stored URL.
  auto b = sound(Dynamic::record({{"url", huge}}));
  trace.clear();
  auto p = open<SoundEffectProperties>(b);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->url->get_text(), "");
  EXPECT_TRUE(trace.contains("url")) << "traced";
  ok();
  EXPECT_EQ(b->get_url(), std::optional<std::string>(huge));
  EXPECT_TRUE(records().empty());

  // Previews answered 404 or with bytes that are no sound: the library's line, the panel still works.
  reply("/audio/missing.mp3", json("", 404));
  reply("/audio/junk.mp3", json("\x01\x02no sound at all\xff", 200));
  for (const char* ref : {"missing.mp3", "junk.mp3"}) {
    SCOPED_TRACE(ref);
    auto s = sound(Dynamic::record({{"soundName", ref}, {"soundURL", ref}}));
    trace.clear();
    p = open<SoundEffectProperties>(s);
    ASSERT_TRUE(p);
    // The mixer is pumped on each pass of the wait too, so a failure that shows up in playback can
    // reach the trace as well as one from the request.
    nettest::pumpUntil([&] {
      platform::media::SoundMixer::pump();
      return trace.contains("Unable to preview file:");
    });
    EXPECT_TRUE(trace.contains("Unable to preview file:"));
    // Ticking the box and committing shows that a failed preview leaves the panel able to write.
    click(p->loop);
    ok();
    EXPECT_TRUE(s->loop);
  }

  // A sound list that is no JSON, or of wrong types: the browser opens all the same, and picks.
  for (const char* list : {"{\"effects\": [", R"({"effects": 5})", R"([5, null, {"effects": [1, "effects/jump.mp3"]}])"}) {
    SCOPED_TRACE(list);
    useList(list);
    // Drops the list the session holds, so that the text just put into the package is the one
    // read. Otherwise a case could run on the list of the case before.
    EditorSession::current()->soundList = nullptr;
    auto s = sound();
    p = open<SoundEffectProperties>(s);
    click(p->openPicker);
    ASSERT_EQ(browsers().size(), 1u);
    // The pick is dispatched by hand and so works even when the bad list yields no entries. What
    // counts is that the browser opened and the panel listens to it.
    pick(*browsers().front(), "jump", "effects/jump.mp3");
    ok();
    EXPECT_EQ(s->get_soundName(), std::optional<std::string>("jump"));
    EXPECT_TRUE(browsers().empty());
  }
}

}  // namespace sound_panels_test
