/*
 * Checks that the event classes report exact type strings, keep their fields through clone() and
 * reach the listeners of a dispatcher. A table drives twelve classes through the same checks;
 * BuilderEvent and SpriteEditorEvent, which it leaves out, are covered by separate tests. Clones
 * are handled through a base pointer, so the tests cast down to reach the fields. The type strings
 * act as the contract, because a dispatcher matches listeners to events by them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/events/AudioEvent.hpp"
#include "base/events/BuilderEvent.hpp"
#include "base/events/DespawnEvent.hpp"
#include "base/events/EditNotesEvent.hpp"
#include "base/events/EntityClassEvent.hpp"
#include "base/events/InheritanceEvent.hpp"
#include "base/events/LevelSaveEvent.hpp"
#include "base/events/ModeChangedEvent.hpp"
#include "base/events/ReloadDataEvent.hpp"
#include "base/events/RtcEvent.hpp"
#include "base/events/SoundSelectEvent.hpp"
#include "base/events/SpawnEvent.hpp"
#include "base/events/SpriteEditorEvent.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/Entity.hpp"
#include "platform/dynamic/Reflect.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "support/EntitySupport.hpp"

namespace {

using platform::events::Event;

TEST(Events, TypeNamesAreCaseExact) {
  struct Case {
    std::shared_ptr<Event> event;
    const char* type;
  };
  // The strings follow no common pattern: "spawned" starts small, "Despawned" with a capital, and
  // EditNotesEvent reports "editNodes". They have to stay as they are, since a listener registered
  // under another spelling is not called.
  const std::vector<Case> cases = {
      {std::make_shared<events::VersionCheckEvent>(true), "VersionCheckComplete"},
      {std::make_shared<events::SpawnEvent>(nullptr), "spawned"},
      {std::make_shared<events::DespawnEvent>(nullptr), "Despawned"},
      {std::make_shared<events::SoundSelectEvent>("n", "u"), "SoundSelected"},
      {std::make_shared<events::ModeChangedEvent>(), "modeChanged"},
      {std::make_shared<events::LevelSaveEvent>(nullptr), "levelSaved"},
      {std::make_shared<events::InheritanceEvent>(nullptr), "Update"},
      {std::make_shared<events::EditNotesEvent>(), "editNodes"},
      {std::make_shared<events::AudioEvent>(nullptr), "SoundLoaded"},
      {std::make_shared<events::EntityClassEvent>(events::EntityClassEvent::BEHAVIORS_ADDED), "addBehaviors"},
      {std::make_shared<events::RtcEvent>(events::RtcEvent::PEER_LEFT_LEVEL, "p"), "peerLeftLevel"},
      {std::make_shared<events::ReloadDataEvent>(events::ReloadDataEvent::GAME_RELOAD_COMPLETE),
       "gameReloadComplete"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.event->get_type(), c.type);
    // None of the constructors above is given a bubbles or cancelable flag, so these two lines pin
    // the defaults to false.
    EXPECT_FALSE(c.event->get_bubbles()) << c.type;
    EXPECT_FALSE(c.event->get_cancelable()) << c.type;
    // The call goes through the base pointer, so the class's own override decides what is made.
    // typeid on the dereferenced pointers then compares the real classes, not the static type
    // Event.
    auto copy = c.event->clone();
    EXPECT_EQ(copy->get_type(), c.type);
    EXPECT_EQ(typeid(*copy), typeid(*c.event)) << c.type;  // every class but SpriteEditorEvent keeps its class
  }
}

TEST(Events, ClonesKeepTheirFields) {
  events::VersionCheckEvent version(true);
  auto v = std::dynamic_pointer_cast<events::VersionCheckEvent>(version.clone());
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->needsUpdate);

  // Both flags are true here because false is the default: a clone that dropped them would still
  // pass with false.
  events::RtcEvent rtc(events::RtcEvent::P2P_CONNECT, "peer-7", true, true);
  auto r = std::dynamic_pointer_cast<events::RtcEvent>(rtc.clone());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->peer, "peer-7");
  EXPECT_TRUE(r->get_bubbles());
  EXPECT_TRUE(r->get_cancelable());

  auto entity = testsupport::entityOf(nullptr, 5);
  auto s = std::dynamic_pointer_cast<events::SpawnEvent>(events::SpawnEvent(entity).clone());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->entity, entity);  // the same entity, not a copy

  // The type of a BuilderEvent comes from its caller, so the clone has to carry the string as well
  // as the data.
  events::BuilderEvent built("color", platform::Dynamic(0xFF00));
  auto b = std::dynamic_pointer_cast<events::BuilderEvent>(built.clone());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->get_type(), "color");
  EXPECT_EQ(b->data.asInt(), 0xFF00);
}

// The copy keeps the type string but not the class, so value1 and value2 cannot be reached through
// it. Code that needs them has to read the event that was cloned.
TEST(Events, SpriteEditorEventClonesAsAPlainEvent) {
  events::SpriteEditorEvent e(events::SpriteEditorEvent::FRAME_CHANGE, 2, 5);
  EXPECT_EQ(e.value1, 2);
  EXPECT_EQ(e.value2, 5);
  auto copy = e.clone();
  EXPECT_EQ(copy->get_type(), "frameChange");
  EXPECT_EQ(dynamic_cast<events::SpriteEditorEvent*>(copy.get()), nullptr);
}

// Both arguments are strings, so swapping them would still compile; distinct values here reveal a
// swap, in the constructor as well as in clone().
TEST(Events, SoundSelectTakesTheNameFirst) {
  events::SoundSelectEvent e("boom", "http://x/boom.mp3");
  EXPECT_EQ(e.soundName, "boom");
  EXPECT_EQ(e.soundURL, "http://x/boom.mp3");
  auto c = std::dynamic_pointer_cast<events::SoundSelectEvent>(e.clone());
  EXPECT_EQ(c->soundName, "boom");
  EXPECT_EQ(c->soundURL, "http://x/boom.mp3");
}

TEST(Events, DeliveredThroughDispatchersByExactType) {
  auto dispatcher = std::make_shared<platform::events::EventDispatcher>();
  // The listeners capture these locals by reference and the counts are read straight after
  // dispatching, so delivery has to happen within dispatchEvent.
  int notes = 0, misspelt = 0;
  // Starts as a non-null value, so the isNull() check below passes only if the "login" listener
  // ran and overwrote it.
  platform::Dynamic seen = platform::Dynamic(1);
  dispatcher->addEventListener("editNodes", platform::events::Listener([&](Event&) { ++notes; }));
  dispatcher->addEventListener("editNotes", platform::events::Listener([&](Event&) { ++misspelt; }));
  dispatcher->addEventListener("login", platform::events::Listener([&](Event& e) {
    // The cast is unchecked. It holds because the one event dispatched as "login" in this test is
    // a BuilderEvent.
    seen = static_cast<events::BuilderEvent&>(e).data;
  }));
  dispatcher->dispatchEvent(std::make_shared<events::EditNotesEvent>());
  dispatcher->dispatchEvent(std::make_shared<events::BuilderEvent>("login"));
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(misspelt, 0);
  EXPECT_TRUE(seen.isNull());  // made without data, still delivered
}

TEST(Events, FieldsByName) {
  events::SpriteEditorEvent e(events::SpriteEditorEvent::SELECT);
  // set() reports success with true and writes the member itself, as the direct read of value2
  // then shows.
  EXPECT_TRUE(events::SpriteEditorEvent::properties().set(e, "value2", platform::Dynamic(9)));
  EXPECT_EQ(e.value2, 9);
  events::VersionCheckEvent v(false);
  // The argument true is the opposite of the stored false, so a result that merely echoed it would
  // fail.
  EXPECT_FALSE(events::VersionCheckEvent::properties().get(v, "needsUpdate").asBool(true));
}

}  // namespace
