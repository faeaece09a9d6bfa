// A listener never calls into a destroyed object: owners that subscribe in their constructor, owners
// that die during a dispatch, and the broadcast that reuses one event object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::events;

namespace {

// Subscribes to another dispatcher in its constructor, before anything shares it, in each form.
struct Subscriber : EventDispatcher {
  std::vector<std::string>& log;
  Subscription ping;
  Subscriptions rest;
  Subscriber(EventDispatcher& source, std::vector<std::string>& out) : log(out) {
    ping = source.subscribe("ping", Listener::method(this, &Subscriber::onEvent));
    rest.add(source, "pong", Listener::method(this, &Subscriber::onEvent));
    rest.add(source, "pong", Listener([this](Event&) { log.push_back("lambda"); }), false, -1);
    addEventListener("self", Listener::method(this, &Subscriber::onEvent));  // its own: dies with it
  }
  void onEvent(Event& e) { log.push_back(e.get_type()); }
};

struct Plain {
  int hits = 0;
  void onEvent(Event&) { ++hits; }
};

}  // namespace

TEST(ListenerLifetime, ConstructorSubscriptionsGoWithTheirOwner) {
  auto source = std::make_shared<EventDispatcher>();
  std::vector<std::string> log;
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    log.clear();
    {
      std::shared_ptr<Subscriber> owner;
      std::unique_ptr<Subscriber> unshared;
      if (shared)
        owner = std::make_shared<Subscriber>(*source, log);
      else
        unshared = std::make_unique<Subscriber>(*source, log);
      Subscriber& s = shared ? *owner : *unshared;
      source->dispatchEvent(std::make_shared<Event>("ping"));
      source->dispatchEvent(std::make_shared<Event>("pong"));
      s.dispatchEvent(std::make_shared<Event>("self"));
      EXPECT_EQ(log, (std::vector<std::string>{"ping", "pong", "lambda", "self"}));
    }
    log.clear();
    source->dispatchEvent(std::make_shared<Event>("ping"));
    source->dispatchEvent(std::make_shared<Event>("pong"));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(source->hasEventListener("ping"));
    EXPECT_FALSE(source->hasEventListener("pong"));
  }
}

TEST(ListenerLifetime, HandlesMoveCancelAndOutliveTheirDispatcher) {
  auto source = std::make_shared<EventDispatcher>();
  int hits = 0;
  Subscription a = source->subscribe("ping", Listener([&](Event&) { ++hits; }));
  Subscription b = std::move(a);  // the moved-from handle removes nothing
  a = Subscription();
  source->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(b.active());
  b.cancel();
  EXPECT_FALSE(source->hasEventListener("ping"));

  // Assigning over a live handle removes its listener; so does clearing a set.
  Subscription c = source->subscribe("ping", Listener([&](Event&) { ++hits; }));
  c = source->subscribe("pong", Listener([&](Event&) { ++hits; }));
  EXPECT_FALSE(source->hasEventListener("ping"));
  EXPECT_TRUE(source->hasEventListener("pong"));
  source.reset();  // the handle outlives its dispatcher and does nothing
  EXPECT_FALSE(c.active());
  c.cancel();

  // A dispatcher that is not shared cannot hand out handles.
  EventDispatcher onStack;
  platform::system::TraceCapture cap;
  Subscription none = onStack.subscribe("ping", Listener([&](Event&) { ++hits; }));
  EXPECT_FALSE(none.active());
  EXPECT_FALSE(onStack.hasEventListener("ping"));
  EXPECT_TRUE(cap.contains("not shared"));
}

TEST(ListenerLifetime, AnUnguardedMemberListenerIsRefused) {
  // An owner that no shared_ptr holds could die unnoticed: its member listener must come through
  // subscribe(), so the plain add refuses it and says why.
  auto source = std::make_shared<EventDispatcher>();
  Plain owner;
  platform::system::TraceCapture cap;
  source->addEventListener("ping", Listener::method(&owner, &Plain::onEvent));
  EXPECT_FALSE(source->hasEventListener("ping"));
  EXPECT_TRUE(cap.contains("subscribe()"));
  {
    Subscription sub = source->subscribe("ping", Listener::method(&owner, &Plain::onEvent));
    source->dispatchEvent(std::make_shared<Event>("ping"));
    // Removal by identity still finds a subscribed listener.
    source->removeEventListener("ping", Listener::method(&owner, &Plain::onEvent));
    EXPECT_FALSE(source->hasEventListener("ping"));
  }
  EXPECT_EQ(owner.hits, 1);
}

TEST(ListenerLifetime, AnOwnerDestroyedDuringADispatchIsNotCalled) {
  auto source = std::make_shared<EventDispatcher>();
  std::vector<std::string> log;
  auto shared = std::make_shared<Subscriber>(*source, log);
  auto unshared = std::make_unique<Subscriber>(*source, log);
  // Runs first and destroys both owners; their listeners come after it in the same dispatch.
  source->addEventListener("ping", Listener([&](Event&) {
    log.push_back("killer");
    shared.reset();
    unshared.reset();
  }), false, 10);
  source->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_EQ(log, (std::vector<std::string>{"killer"}));
}

TEST(ListenerLifetime, BroadcastRetargetsOneEventAndSkipsObjectsThatDie) {
  using platform::display::DisplayObject;
  using platform::display::Sprite;
  auto first = std::make_shared<Sprite>(), second = std::make_shared<Sprite>(), third = std::make_shared<Sprite>();
  std::vector<const void*> targets;
  const Event* seen = nullptr;
  bool sameObject = true;
  auto record = [&](Event& e) {
    targets.push_back(e.get_target().get());
    EXPECT_EQ(e.get_currentTarget(), e.get_target());
    EXPECT_EQ(e.get_eventPhase(), EventPhase::AtTarget);
    if (seen && seen != &e) sameObject = false;
    seen = &e;
  };
  first->addEventListener(Event::ENTER_FRAME, Listener([&](Event& e) {
    record(e);
    e.stopImmediatePropagation();  // the next object still gets a fresh start
    second.reset();                 // dies before its turn
  }));
  second->addEventListener(Event::ENTER_FRAME, Listener(record));
  third->addEventListener(Event::ENTER_FRAME, Listener(record));
  std::weak_ptr<Sprite> weakThird = third;
  DisplayObject::broadcast(Event::ENTER_FRAME);
  EXPECT_EQ(targets, (std::vector<const void*>{first.get(), third.get()}));
  EXPECT_TRUE(sameObject);
  third.reset();  // the reused event keeps no target alive
  EXPECT_TRUE(weakThird.expired());
  targets.clear();
  DisplayObject::broadcast(Event::ENTER_FRAME);
  EXPECT_EQ(targets, (std::vector<const void*>{first.get()}));
}
