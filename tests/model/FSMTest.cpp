#include "model/FSM.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::system::TraceCapture;

// Records what the states do, and lets a test make a state send an event from its enter or think.
struct Owner {
  model::FSM<Owner>* fsm = nullptr;
  std::vector<std::string> log;
  std::string sendOnEnter;   // sent once by the next state entered
  std::string sendOnThink;
  double lastTime = 0;
};

template <const char* Name>
struct LoggingState : model::FSMState<Owner> {
  static constexpr const char* kName = Name;
  void enter(Owner& o) override {
    o.log.push_back(std::string("enter ") + Name);
    if (!o.sendOnEnter.empty() && o.fsm) o.fsm->send(std::exchange(o.sendOnEnter, ""));
  }
  void exit(Owner& o) override { o.log.push_back(std::string("exit ") + Name); }
  void think(double time, Owner& o) override {
    o.lastTime = time;
    if (!o.sendOnThink.empty()) o.fsm->send(std::exchange(o.sendOnThink, ""));
    o.log.push_back(std::string("think ") + Name);  // after the send: this object must still be alive
  }
};
constexpr char kIdleName[] = "test.Idle";
constexpr char kBusyName[] = "test.Busy";
constexpr char kDoneName[] = "test.Done";
using Idle = LoggingState<kIdleName>;
using Busy = LoggingState<kBusyName>;
using Done = LoggingState<kDoneName>;
// A subclass of a listed kind is a kind of its own.
struct SubIdle : Idle {
  static constexpr const char* kName = "test.SubIdle";
};

const auto* idle = model::kindOf<Idle>();
const auto* busy = model::kindOf<Busy>();
const auto* done = model::kindOf<Done>();
const auto* subIdle = model::kindOf<SubIdle>();

struct Machine {
  Owner owner;
  model::FSM<Owner> fsm{idle, owner};
  Machine() {
    owner.fsm = &fsm;
    fsm.addTransition({idle, busy}, busy, "work");
    fsm.addTransition({busy}, done, "finish");
    fsm.addTransition({}, done, "never");
    fsm.addTransition({subIdle}, done, "sub");
    owner.log.clear();
  }
};

// Tells whether its machine was known to the owner when it was entered.
struct Probe : model::FSMState<Owner> {
  static constexpr const char* kName = "test.Probe";
  void enter(Owner& o) override { o.log.push_back(o.fsm ? "has machine" : "no machine yet"); }
};

TEST(FSM, StartsInItsInitialStateWhoseEnterRunsBeforeTheKindIsKept) {
  Owner owner;
  model::FSM<Owner> fsm(model::kindOf<Probe>(), owner);
  EXPECT_EQ(owner.log, std::vector<std::string>{"no machine yet"});
  EXPECT_EQ(fsm.stateClass(), model::kindOf<Probe>());
  EXPECT_TRUE(fsm.inState({model::kindOf<Probe>()}));
  EXPECT_EQ(&fsm.owner(), &owner);
}

TEST(FSM, RefusesUnknownAndUnacceptedEvents) {
  Machine m;
  TraceCapture trace;
  const auto* before = m.fsm.state().get();
  EXPECT_FALSE(m.fsm.send("nothing"));
  EXPECT_TRUE(trace.records().empty());
  const struct {
    const char* event;
    std::string trace;
  } refused[] = {
      {"finish", "Event 'finish' invalid while in state 'test.Idle'"},
      {"never", "Event 'never' invalid while in state 'test.Idle'"},  // an empty list accepts nothing
      {"sub", "Event 'sub' invalid while in state 'test.Idle'"},      // nor does a subclass's kind
  };
  for (const auto& r : refused) {
    trace.clear();
    EXPECT_FALSE(m.fsm.send(r.event));
    EXPECT_EQ(trace.messages(), std::vector<std::string>{r.trace});
  }
  EXPECT_EQ(m.fsm.state().get(), before);
  EXPECT_TRUE(m.owner.log.empty());
}

TEST(FSM, TransitionsLeaveThenEnterAFreshState) {
  Machine m;
  TraceCapture trace;
  EXPECT_TRUE(m.fsm.send("work"));
  EXPECT_EQ(trace.messages(), std::vector<std::string>{"FSM> Transition to new state:test.Busy"});
  const auto* first = m.fsm.state().get();
  // Into the same kind again: a new object.
  EXPECT_TRUE(m.fsm.send("work"));
  EXPECT_NE(m.fsm.state().get(), first);
  EXPECT_TRUE(m.fsm.inState({done, busy}));
  EXPECT_FALSE(m.fsm.inState({}));
  EXPECT_EQ(m.owner.log, (std::vector<std::string>{"exit test.Idle", "enter test.Busy", "exit test.Busy", "enter test.Busy"}));

  // The second registration of an event replaces the first.
  m.fsm.addTransition({busy}, idle, "finish");
  EXPECT_TRUE(m.fsm.send("finish"));
  EXPECT_EQ(m.fsm.stateClass(), idle);
}

TEST(FSM, EventsSentWhileEnteringOrThinkingRunToTheirEnd) {
  Machine m;
  m.owner.sendOnEnter = "finish";
  EXPECT_TRUE(m.fsm.send("work"));  // Busy's enter sends finish
  EXPECT_EQ(m.fsm.stateClass(), done);
  EXPECT_EQ(m.owner.log, (std::vector<std::string>{"exit test.Idle", "enter test.Busy", "exit test.Busy", "enter test.Done"}));

  Machine t;
  t.fsm.send("work");
  t.owner.log.clear();
  t.owner.sendOnThink = "finish";
  t.fsm.think(0.25);  // Busy is replaced while its think runs
  EXPECT_EQ(t.owner.lastTime, 0.25);
  EXPECT_EQ(t.fsm.stateClass(), done);
  EXPECT_EQ(t.owner.log, (std::vector<std::string>{"exit test.Busy", "enter test.Done", "think test.Busy"}));
}

TEST(FSM, CleanupDropsTheStateWithoutItsExit) {
  Machine m;
  m.fsm.cleanup();
  EXPECT_FALSE(m.fsm.state());
  EXPECT_TRUE(m.owner.log.empty());
  m.fsm.think(1.0);
  TraceCapture trace;
  EXPECT_FALSE(m.fsm.send("work"));
  EXPECT_EQ(trace.messages(), std::vector<std::string>{"Event 'work' invalid while in state 'null'"});
  EXPECT_EQ(m.fsm.transitions().size(), 4u);
}

}  // namespace
