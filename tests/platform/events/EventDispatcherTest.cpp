#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/Event.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/events/FocusEvent.hpp"
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/events/TextEvent.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::events;

namespace {

// A minimal hierarchy: each node reports its parent for capture and bubbling.
struct Node : EventDispatcher {
  std::string name;
  std::weak_ptr<Node> parent;
  explicit Node(std::string n, const std::shared_ptr<Node>& p = nullptr) : name(std::move(n)), parent(p) {}
  std::shared_ptr<EventDispatcher> eventParent() const override { return parent.lock(); }
};

Listener fn(std::function<void(Event&)> f) { return Listener(std::move(f)); }

const char* phaseName(EventPhase p) {
  switch (p) {
    case EventPhase::CapturingPhase: return "capture";
    case EventPhase::AtTarget: return "target";
    case EventPhase::BubblingPhase: return "bubble";
    default: return "none";
  }
}

struct Owner : std::enable_shared_from_this<Owner> {
  int hits = 0;
  int mouseHits = 0;
  void onEvent(Event&) { ++hits; }
  void onPlain() { ++hits; }
  void onMouse(MouseEvent&) { ++mouseHits; }
};

class EventDispatch : public ::testing::Test {
 protected:
  std::shared_ptr<Node> root = std::make_shared<Node>("root");
  std::shared_ptr<Node> mid = std::make_shared<Node>("mid", root);
  std::shared_ptr<Node> leaf = std::make_shared<Node>("leaf", mid);
  std::vector<std::string> log;

  Listener logger(const std::string& tag) {
    return fn([this, tag](Event& e) {
      auto current = std::static_pointer_cast<Node>(e.get_currentTarget());
      log.push_back(tag + "@" + current->name + ":" + phaseName(e.get_eventPhase()));
    });
  }
};

}  // namespace

TEST_F(EventDispatch, CaptureTargetBubbleWithPriorities) {
  root->addEventListener("ping", logger("cap"), true);
  mid->addEventListener("ping", logger("cap"), true);
  leaf->addEventListener("ping", logger("low"), false, 0);
  leaf->addEventListener("ping", logger("high"), false, 5);
  leaf->addEventListener("ping", logger("low2"), false, 0);
  leaf->addEventListener("ping", logger("capOnTarget"), true);  // capture listeners skip the target
  mid->addEventListener("ping", logger("bub"));
  root->addEventListener("ping", logger("bub"));

  leaf->dispatchEvent(std::make_shared<Event>("ping", true));
  EXPECT_EQ(log, (std::vector<std::string>{"cap@root:capture", "cap@mid:capture", "high@leaf:target",
                                           "low@leaf:target", "low2@leaf:target", "bub@mid:bubble",
                                           "bub@root:bubble"}));
  log.clear();
  leaf->dispatchEvent(std::make_shared<Event>("ping", false));  // no bubbling phase
  EXPECT_EQ(log, (std::vector<std::string>{"cap@root:capture", "cap@mid:capture", "high@leaf:target",
                                           "low@leaf:target", "low2@leaf:target"}));
}

TEST_F(EventDispatch, ChangesDuringDispatch) {
  Listener second = logger("second");
  Listener added = logger("added");
  leaf->addEventListener("ping", fn([&](Event&) {
    log.push_back("first");
    leaf->removeEventListener("ping", second);
    leaf->addEventListener("ping", added);
  }));
  leaf->addEventListener("ping", second);
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));  // removed one skipped, new one waits
  log.clear();
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "added@leaf:target"}));
}

TEST_F(EventDispatch, StoppingPropagation) {
  mid->addEventListener("ping", fn([&](Event& e) {
    log.push_back("stopper");
    e.stopPropagation();
  }), true);
  mid->addEventListener("ping", logger("sameNode"), true);
  leaf->addEventListener("ping", logger("target"));
  leaf->dispatchEvent(std::make_shared<Event>("ping", true));
  EXPECT_EQ(log, (std::vector<std::string>{"stopper", "sameNode@mid:capture"}));

  log.clear();
  leaf->addEventListener("pong", fn([&](Event& e) {
    log.push_back("immediate");
    e.stopImmediatePropagation();
  }));
  leaf->addEventListener("pong", logger("after"));
  mid->addEventListener("pong", logger("bub"));
  leaf->dispatchEvent(std::make_shared<Event>("pong", true));
  EXPECT_EQ(log, (std::vector<std::string>{"immediate"}));
}

TEST_F(EventDispatch, RedispatchSendsACloneWithTheSameFields) {
  auto other = std::make_shared<Node>("other");
  std::shared_ptr<Event> original;
  std::shared_ptr<Event> received;
  leaf->addEventListener("click", fn([&](Event&) { other->dispatchEvent(original); }));
  other->addEventListener("click", fn([&](Event& e) {
    received = e.clone();
    EXPECT_EQ(e.get_target(), other);
    EXPECT_NE(&e, original.get());
    auto& m = static_cast<MouseEvent&>(e);
    EXPECT_EQ(m.get_stageX(), 12);
    EXPECT_EQ(m.get_delta(), 3);
  }));
  auto m = std::make_shared<MouseEvent>("click", true, false, 1, 2, nullptr, true, false, false, true, 3);
  m->set_stageX(12);
  original = m;
  leaf->dispatchEvent(original);
  ASSERT_TRUE(received);
  EXPECT_EQ(original->get_target(), leaf);  // the original keeps its own target

  // Every event class keeps its fields through clone().
  auto k = KeyboardEvent("keyDown", true, false, 97, 65, 1, true, false, true).clone();
  EXPECT_EQ(static_cast<KeyboardEvent&>(*k).get_keyCode(), 65u);
  EXPECT_TRUE(static_cast<KeyboardEvent&>(*k).get_shiftKey());
  auto t = TextEvent("textInput", true, true, "x").clone();
  EXPECT_EQ(static_cast<TextEvent&>(*t).get_text(), "x");
  EXPECT_TRUE(t->get_cancelable());
  auto f = FocusEvent("focusIn", true, false, nullptr, true, 9).clone();
  EXPECT_EQ(static_cast<FocusEvent&>(*f).get_keyCode(), 9u);
  EXPECT_EQ(f->get_target(), nullptr);
}

TEST_F(EventDispatch, ListenerIdentity) {
  auto owner = std::make_shared<Owner>();
  // The same owner and method make equal listeners: added once, removed by a fresh copy.
  leaf->addEventListener("ping", Listener::method(owner.get(), &Owner::onEvent));
  leaf->addEventListener("ping", Listener::method(owner.get(), &Owner::onEvent));
  leaf->addEventListener("ping", Listener::method(owner.get(), &Owner::onEvent), true);  // capture is another entry
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_EQ(owner->hits, 1);
  EXPECT_FALSE(Listener::method(owner.get(), &Owner::onEvent) == Listener::method(owner.get(), &Owner::onPlain));
  auto otherOwner = std::make_shared<Owner>();
  EXPECT_FALSE(Listener::method(owner.get(), &Owner::onEvent) == Listener::method(otherOwner.get(), &Owner::onEvent));

  leaf->removeEventListener("ping", Listener::method(owner.get(), &Owner::onEvent), true);
  EXPECT_TRUE(leaf->hasEventListener("ping"));
  leaf->removeEventListener("ping", Listener::method(owner.get(), &Owner::onEvent));
  EXPECT_FALSE(leaf->hasEventListener("ping"));

  // Plain callables: each is its own identity, copies share it.
  Listener a = fn([](Event&) {}), b = fn([](Event&) {});
  Listener aCopy = a;
  EXPECT_TRUE(a == aCopy);
  EXPECT_FALSE(a == b);

  EXPECT_TRUE(mid->willTrigger("pong") == false);
  root->addEventListener("pong", a);
  EXPECT_TRUE(leaf->willTrigger("pong"));
}

TEST_F(EventDispatch, DeadOwnersGoQuietAndTypedListenersCheckTheClass) {
  auto owner = std::make_shared<Owner>();
  std::weak_ptr<Owner> weak = owner;
  leaf->addEventListener("ping", Listener::method(owner.get(), &Owner::onEvent));
  owner.reset();
  EXPECT_TRUE(weak.expired());
  leaf->dispatchEvent(std::make_shared<Event>("ping"));  // no call into the dead owner
  EXPECT_FALSE(leaf->hasEventListener("ping"));           // and the entry is gone

  auto typed = std::make_shared<Owner>();
  leaf->addEventListener("click", Listener::method(typed.get(), &Owner::onMouse));
  platform::system::TraceCapture cap;
  leaf->dispatchEvent(std::make_shared<Event>("click"));
  EXPECT_EQ(typed->mouseHits, 0);
  EXPECT_TRUE(cap.contains("expects another event class"));
  leaf->dispatchEvent(std::make_shared<MouseEvent>("click"));
  EXPECT_EQ(typed->mouseHits, 1);

  // preventDefault only counts for cancelable events.
  leaf->addEventListener("veto", fn([](Event& e) { e.preventDefault(); }));
  EXPECT_FALSE(leaf->dispatchEvent(std::make_shared<Event>("veto", false, true)));
  EXPECT_TRUE(leaf->dispatchEvent(std::make_shared<Event>("veto", false, false)));
}

TEST_F(EventDispatch, ListenersAddedDuringADispatchTakeTheirPlaceByPriorityAfterIt) {
  Listener high = logger("high");
  Listener other = logger("other");
  leaf->addEventListener("ping", fn([&](Event&) {
    log.push_back("first");
    leaf->addEventListener("ping", high, false, 9);
    leaf->addEventListener("other", other);  // a new type while the list is walked
  }));
  leaf->addEventListener("ping", logger("tail"));
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "tail@leaf:target"}));
  log.clear();
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_EQ(log, (std::vector<std::string>{"high@leaf:target", "first", "tail@leaf:target"}));
  EXPECT_TRUE(leaf->hasEventListener("other"));

  // Removing everything during a dispatch stops it there.
  log.clear();
  leaf->addEventListener("ping", fn([&](Event&) { leaf->removeAllEventListeners(); }), false, 10);
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(leaf->hasEventListener("ping"));
  EXPECT_FALSE(leaf->hasEventListener("other"));
}

// A type with many listeners (one per entity on a shared dispatcher) finds them by an index instead of a
// scan: the same rules must hold there, through changes made during a dispatch.
TEST_F(EventDispatch, ManyListenersKeepTheRulesOfAFew) {
  constexpr int kCount = 60;
  std::vector<Listener> listeners;
  for (int i = 0; i < kCount; ++i) listeners.push_back(logger(std::to_string(i)));
  auto names = [&](std::initializer_list<int> order) {
    std::vector<std::string> out;
    for (int i : order) out.push_back(std::to_string(i) + "@leaf:target");
    return out;
  };
  auto ping = [&] {
    log.clear();
    leaf->dispatchEvent(std::make_shared<Event>("ping"));
    return log;
  };
  // Every third one has a higher priority; each is added twice (and once more as capture, a separate entry).
  for (int i = 0; i < kCount; ++i) {
    leaf->addEventListener("ping", listeners[i], false, i % 3 == 0 ? 1 : 0);
    leaf->addEventListener("ping", listeners[i], false, 7);
    leaf->addEventListener("ping", listeners[i], true);
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; i += 3) expected.push_back(std::to_string(i) + "@leaf:target");
  for (int i = 0; i < kCount; ++i)
    if (i % 3 != 0) expected.push_back(std::to_string(i) + "@leaf:target");
  EXPECT_EQ(ping(), expected);

  // Removing one phase keeps the other; removing twice is harmless.
  for (int i = 0; i < kCount; ++i) {
    leaf->removeEventListener("ping", listeners[i], true);
    leaf->removeEventListener("ping", listeners[i], true);
  }
  EXPECT_EQ(ping(), expected);

  // All but three go, one by one (the marked entries are swept as they pile up); a removed one re-added comes
  // last of its priority, and only once.
  for (int i = 0; i < kCount; ++i)
    if (i != 4 && i != 9 && i != 33) leaf->removeEventListener("ping", listeners[i]);
  EXPECT_EQ(ping(), names({9, 33, 4}));  // 9 and 33 have the higher priority
  leaf->addEventListener("ping", listeners[2]);
  leaf->addEventListener("ping", listeners[2]);
  leaf->removeEventListener("ping", listeners[4]);
  leaf->addEventListener("ping", listeners[4]);
  EXPECT_EQ(ping(), names({9, 33, 2, 4}));
  for (int i : {2, 4, 9, 33}) leaf->removeEventListener("ping", listeners[i]);
  EXPECT_FALSE(leaf->hasEventListener("ping"));
  EXPECT_EQ(ping(), names({}));
}

TEST_F(EventDispatch, ManyListenersChangedDuringADispatch) {
  constexpr int kCount = 40;
  std::vector<Listener> listeners;
  for (int i = 0; i < kCount; ++i) listeners.push_back(logger(std::to_string(i)));
  const Listener late = logger("late");
  const Listener first = logger("first");
  // Listener 5 removes 30 (not yet called) and 2 (called already), adds a late one (next dispatch, at its
  // priority), adds 6 again (kept once) and removes itself and adds itself back (it moves to the end).
  const Listener changer = fn([&](Event&) {
    log.push_back("changer");
    leaf->removeEventListener("ping", listeners[30]);
    leaf->removeEventListener("ping", listeners[2]);
    leaf->addEventListener("ping", late);
    leaf->addEventListener("ping", first, false, 3);
    leaf->addEventListener("ping", listeners[6]);
  });
  for (int i = 0; i < kCount; ++i) leaf->addEventListener("ping", i == 5 ? changer : listeners[i]);
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i)
    if (i == 5)
      expected.push_back("changer");
    else if (i != 30)
      expected.push_back(std::to_string(i) + "@leaf:target");
  EXPECT_EQ(log, expected);

  log.clear();
  leaf->removeEventListener("ping", changer);
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  expected = {"first@leaf:target"};
  for (int i = 0; i < kCount; ++i)
    if (i != 2 && i != 5 && i != 30) expected.push_back(std::to_string(i) + "@leaf:target");
  expected.push_back("late@leaf:target");
  EXPECT_EQ(log, expected);

  // Everything removed during a dispatch: nothing after the remover runs, and the type is gone afterwards.
  log.clear();
  leaf->addEventListener("ping", fn([&](Event&) { leaf->removeAllEventListeners(); }), false, 9);
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(leaf->hasEventListener("ping"));
  leaf->addEventListener("ping", listeners[1]);
  leaf->addEventListener("ping", listeners[1]);
  leaf->dispatchEvent(std::make_shared<Event>("ping"));
  EXPECT_EQ(log, (std::vector<std::string>{"1@leaf:target"}));
}

// Member listeners of many owners (aligned addresses, the usual keys), added, removed and re-added in a
// seeded shuffle: the dispatcher calls exactly the ones a plain list says are there, in its order.
TEST_F(EventDispatch, ManyOwnersAddedAndRemovedAtRandomMatchAPlainList) {
  struct Counter : std::enable_shared_from_this<Counter> {
    std::vector<int>* calls = nullptr;
    int n = 0;
    void onEvent(Event&) { calls->push_back(n); }
  };
  std::vector<int> calls;
  std::vector<std::shared_ptr<Counter>> owners;
  for (int i = 0; i < 300; ++i) {
    owners.push_back(std::make_shared<Counter>());
    owners.back()->calls = &calls;
    owners.back()->n = i;
  }
  auto listenerOf = [&](int i) { return Listener::method(owners[i].get(), &Counter::onEvent); };
  std::vector<int> model;  // who is there, in dispatch order (all at one priority)
  std::uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int step = 0; step < 3000; ++step) {
    const int i = static_cast<int>(next() % owners.size());
    const auto at = std::find(model.begin(), model.end(), i);
    if (next() % 3 == 0) {
      leaf->removeEventListener("ping", listenerOf(i));
      if (at != model.end()) model.erase(at);
    } else {
      leaf->addEventListener("ping", listenerOf(i));
      if (at == model.end()) model.push_back(i);
    }
    if (step % 500 == 499) {
      calls.clear();
      leaf->dispatchEvent(std::make_shared<Event>("ping"));
      ASSERT_EQ(calls, model) << "after step " << step;
    }
  }
}

TEST_F(EventDispatch, AnAncestorsListenerAloneStillHearsAndAnUnheardEventStillNamesItsTarget) {
  root->addEventListener("cap", logger("cap"), true);
  root->addEventListener("bub", logger("bub"));
  const Listener gone = logger("gone");
  mid->addEventListener("gone", gone);
  mid->removeEventListener("gone", gone);

  leaf->dispatchEvent(std::make_shared<Event>("cap", false));
  leaf->dispatchEvent(std::make_shared<Event>("bub", true));
  leaf->dispatchEvent(std::make_shared<Event>("bub", false));  // no bubbling phase: unheard
  leaf->dispatchEvent(std::make_shared<Event>("gone", true));
  EXPECT_EQ(log, (std::vector<std::string>{"cap@root:capture", "bub@root:bubble"}));

  const auto unheard = std::make_shared<Event>("nobody", true, true);
  EXPECT_TRUE(leaf->dispatchEvent(unheard));
  EXPECT_EQ(unheard->get_target(), leaf);
  EXPECT_EQ(unheard->get_currentTarget(), nullptr);
  EXPECT_EQ(unheard->get_eventPhase(), EventPhase::None);
}
