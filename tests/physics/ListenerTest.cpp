/*
 * Drives small worlds through contact, separation, sleep and waking, and checks which listeners
 * are told, how often and with what data. Bodies carry callback types, listeners name the types
 * they want, and handlers run during a call to step and write into variables the test reads
 * afterwards. A listener therefore has to be added before the step whose event it should hear.
 * Gravity is positive and y points down, so a body starts above the floor at a smaller y.
 * Pre-listeners act earlier, deciding whether and how a contact is resolved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"

using namespace physics_test;

namespace {

// A copy of what a callback showed, so that the test can look at it after the handler has
// returned. The normal and kind come from the first arbiter; the count tells how many shape
// contacts the pair had.
struct Record {
  std::shared_ptr<Body> int1, int2;
  ArbiterType kind;
  Vec2 normal;
  std::size_t arbiters;
};

// The members are initialised in the order written, and the floor needs the space, so the space
// must stay first. The floor is 20 high around y = 100, which puts its top at 90.
struct Contacts : ::testing::Test {
  std::shared_ptr<Space> space = std::make_shared<Space>(Vec2{0, 300});
  CbTypePtr ground = std::make_shared<CbType>();
  CbTypePtr crate = std::make_shared<CbType>();
  std::shared_ptr<Body> floor = makeBox(space, BodyType::STATIC, {0, 100}, 400, 20);

  Contacts() { floor->get_cbTypes().add(ground); }

  // The handler keeps a reference to the caller's vector, which must outlive the steps that fire
  // it. It reads the first arbiter without a check, so END callbacks too must arrive with at least
  // one.
  std::shared_ptr<InteractionListener> listen(CbEvent event, InteractionType type, OptionType o1, OptionType o2,
                                              std::vector<Record>& out) {
    auto l = std::make_shared<InteractionListener>(event, type, o1, o2, [&out](InteractionCallback& cb) {
      const Arbiter& a = cb.get_arbiters().front();
      out.push_back({cb.get_int1(), cb.get_int2(), a.get_type(), a.get_normal(), cb.get_arbiters().size()});
    });
    space->get_listeners().add(l);
    return l;
  }

  // A body with two circles side by side, so that it rests on the floor through two shape contacts. Its feet
  // have no rolling friction: it keeps the slight rocking of the landing, without which a crate that lands
  // level rests at exactly touching distance and the engine drops both contacts for one step.
  std::shared_ptr<Body> twoFootedCrate(Vec2 pos) {
    // The feet have radius 5 and sit level with the body's centre, so a crate at rest has its
    // centre at about y = 85.
    auto body = std::make_shared<Body>(BodyType::DYNAMIC, pos);
    auto feet = std::make_shared<Material>(0.0, 1.0, 2.0, 1.0, 0.0);
    body->addShape(std::make_shared<Circle>(5, Vec2{-10, 0}, feet));
    body->addShape(std::make_shared<Circle>(5, Vec2{10, 0}, feet));
    body->get_cbTypes().add(crate);
    body->set_space(space);
    return body;
  }
};

TEST_F(Contacts, BeginOncePerBodyPairInTheListenersOrderAndEndOnSeparation) {
  std::vector<Record> begins, reversed, ends;
  listen(CbEvent::BEGIN, InteractionType::COLLISION, crate, ground, begins);
  listen(CbEvent::BEGIN, InteractionType::ANY, ground, crate, reversed);
  listen(CbEvent::END, InteractionType::COLLISION, crate, ground, ends);
  // Starts 15 px above its resting height, so the landing happens during the steps and not at
  // setup.
  auto body = twoFootedCrate({0, 70});
  stepFor(*space, 2);
  // Fatal, because the next lines read the first record.
  ASSERT_EQ(begins.size(), 1u);  // two shape contacts, one body pair
  EXPECT_EQ(begins[0].int1, body);
  EXPECT_EQ(begins[0].int2, floor);
  EXPECT_EQ(begins[0].kind, ArbiterType::COLLISION);
  EXPECT_NEAR(begins[0].normal.x, 0, 1e-6);  // from the crate down into the floor
  EXPECT_NEAR(begins[0].normal.y, 1, 1e-6);
  ASSERT_EQ(reversed.size(), 1u);
  // The listener named the ground first, so the floor arrives as the first body and the normal
  // turns round to point up out of it.
  EXPECT_EQ(reversed[0].int1, floor);
  EXPECT_NEAR(reversed[0].normal.y, -1, 1e-6);
  EXPECT_TRUE(ends.empty());

  // Thrown upwards at 200 against a gravity of 300, the crate needs about 1.3 s to come back down.
  // After 0.3 s it is still some 46 px up, so there is one END and no second BEGIN yet.
  body->set_velocity({0, -200});
  stepFor(*space, 0.3);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].int1, body);
  EXPECT_EQ(begins.size(), 1u);
  stepFor(*space, 2);  // lands again: a new interaction
  EXPECT_EQ(begins.size(), 2u);
}

TEST_F(Contacts, ListenersMatchAnyTypeOfTheBodyAndIgnoreOthers) {
  CbTypePtr parent = std::make_shared<CbType>(), stranger = std::make_shared<CbType>();
  std::vector<Record> byParent, byStranger, byAny;
  listen(CbEvent::BEGIN, InteractionType::COLLISION, parent, ground, byParent);
  listen(CbEvent::BEGIN, InteractionType::COLLISION, stranger, ground, byStranger);
  listen(CbEvent::BEGIN, InteractionType::COLLISION, CbType::ANY_BODY(), ground, byAny);
  auto body = twoFootedCrate({0, 80});
  // The type is added after the body has joined the space but before the first step, and it still
  // takes part in the matching. The body now carries both crate and parent.
  body->get_cbTypes().add(parent);
  stepFor(*space, 1);
  EXPECT_EQ(byParent.size(), 1u);
  EXPECT_TRUE(byStranger.empty());
  EXPECT_EQ(byAny.size(), 1u);
}

TEST_F(Contacts, SensorOverlapsReportSensorKindAndPushNothing) {
  std::vector<Record> sensed, collided, any;
  listen(CbEvent::BEGIN, InteractionType::SENSOR, crate, ground, sensed);
  listen(CbEvent::BEGIN, InteractionType::COLLISION, crate, ground, collided);
  listen(CbEvent::BEGIN, InteractionType::ANY, crate, ground, any);
  auto body = twoFootedCrate({0, 80});
  // Switched before the first step, so no collision arbiter ever forms for these shapes.
  for (auto& s : body->get_shapes()) s->set_sensorEnabled(true);
  stepFor(*space, 0.5);
  EXPECT_EQ(sensed.size(), 1u);
  EXPECT_EQ(sensed[0].kind, ArbiterType::SENSOR);
  EXPECT_TRUE(collided.empty());
  EXPECT_EQ(any.size(), 1u);
  // Half a second of free fall is about 37 px, from 80 to roughly 117. A floor that pushed back
  // would have held the crate near 85.
  EXPECT_GT(body->get_position().y, 100);  // fell into the floor
}

TEST_F(Contacts, GhostFilterInteractsWithNothing) {
  std::vector<Record> any;
  listen(CbEvent::BEGIN, InteractionType::ANY, CbType::ANY_BODY(), CbType::ANY_BODY(), any);
  auto body = twoFootedCrate({0, 80});
  // With zero groups and masks, no group matches a mask in either direction, so the crate neither
  // collides nor senses and falls past the floor.
  body->setShapeFilters(std::make_shared<InteractionFilter>(0, 0, 0, 0, 0, 0));
  stepFor(*space, 1);
  EXPECT_TRUE(any.empty());
  EXPECT_GT(body->get_position().y, 120);
}

TEST_F(Contacts, FilterGroupsFollowTheMaskRule) {
  // Two shapes collide when each one's group shares a bit with the other's mask. For 4/8 against
  // 8/4, 4 & 4 and 8 & 8 are both non-zero, so they collide. For 1/2 against 1/-1, the second
  // group 1 & mask 2 is 0, so they do not, although the other direction passes.
  struct Case {
    std::int32_t groupA, maskA, groupB, maskB;
    bool collide;
  } cases[] = {{1, -1, 1, -1, true}, {1, 2, 1, -1, false}, {2, -1, 1, 1, false}, {4, 8, 8, 4, true}, {0, -1, 1, -1, false}};
  for (const auto& c : cases) {
    // Each case gets its own space, so boxes from earlier cases cannot interfere.
    auto sp = std::make_shared<Space>(Vec2{0, 300});
    auto f = makeBox(sp, BodyType::STATIC, {0, 100}, 400, 20);
    f->setShapeFilters(std::make_shared<InteractionFilter>(c.groupA, c.maskA));
    auto b = makeBox(sp, BodyType::DYNAMIC, {0, 80}, 10, 10);
    b->setShapeFilters(std::make_shared<InteractionFilter>(c.groupB, c.maskB));
    stepFor(*sp, 1);
    // A box that collides rests at about 85, while one that passes through falls some 150 px in a
    // second, so 90 separates the two outcomes clearly.
    EXPECT_EQ(b->get_position().y < 90, c.collide) << c.groupA << "/" << c.maskA << " vs " << c.groupB << "/" << c.maskB;
  }
}

TEST_F(Contacts, EndComesWhenABodyLeavesTheSpaceAndSensorToggleRestartsTheContact) {
  std::vector<Record> ends, sensorBegins;
  listen(CbEvent::END, InteractionType::ANY, crate, ground, ends);
  listen(CbEvent::BEGIN, InteractionType::SENSOR, crate, ground, sensorBegins);
  auto body = twoFootedCrate({0, 84});
  stepFor(*space, 0.5);
  for (auto& s : body->get_shapes()) s->set_sensorEnabled(true);  // the collision ends, a sensor overlap begins
  // Changing the flag reports nothing by itself. The next step ends the collision and begins the
  // sensor overlap, one event each.
  space->step(1.0 / 30);
  EXPECT_EQ(ends.size(), 1u);
  EXPECT_EQ(sensorBegins.size(), 1u);
  body->set_space(nullptr);
  // Leaving the space also needs a step before its END is delivered. The callback still names the
  // body, though it no longer belongs to the space.
  space->step(1.0 / 30);
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends.back().int1, body);
}

TEST_F(Contacts, OngoingFiresEveryStepWhileAwake) {
  std::vector<Record> ongoing;
  listen(CbEvent::ONGOING, InteractionType::COLLISION, crate, ground, ongoing);
  // Starts 1 px into the floor (86 + 5 = 91 against a top of 90), so contact exists from the first
  // step. The returned pointer is dropped, as the space keeps the body alive.
  twoFootedCrate({0, 86});
  for (int i = 0; i < 5; ++i) space->step(1.0 / 30);
  // Allows one of the five steps to pass without an ONGOING call.
  EXPECT_GE(ongoing.size(), 4u);
  EXPECT_EQ(ongoing.back().arbiters, 2u);  // both feet
  stepFor(*space, 3);  // asleep now
  std::size_t asleep = ongoing.size();
  // The crate still touches the floor, but a sleeping pair produces no further calls, so the count
  // must not move.
  space->step(1.0 / 30);
  EXPECT_EQ(ongoing.size(), asleep);
}

TEST_F(Contacts, AListenerRemovedByAHandlerIsNotCalledAgain) {
  int first = 0, second = 0;
  // Declared before the remover so that its handler can refer to it, and filled in before the
  // first step.
  std::shared_ptr<InteractionListener> other;
  auto remover = std::make_shared<InteractionListener>(
      CbEvent::BEGIN, InteractionType::ANY, CbType::ANY_BODY(), ground, [&](InteractionCallback&) {
        ++first;
        // Runs once for each of the two boxes, so the second call removes a listener that is
        // already gone, and that must be harmless.
        space->get_listeners().remove(other);
      }, 5);
  other = std::make_shared<InteractionListener>(CbEvent::BEGIN, InteractionType::ANY, CbType::ANY_BODY(), ground,
                                                [&](InteractionCallback&) { ++second; });
  // Added first on purpose for the order check: the remover comes later but has precedence 5, so
  // it moves to the front and acts before this listener hears the first pair.
  space->get_listeners().add(other);
  space->get_listeners().add(remover);
  EXPECT_EQ(space->get_listeners().at(0), remover);  // higher precedence first
  makeBox(space, BodyType::DYNAMIC, {-50, 86}, 10, 10);
  makeBox(space, BodyType::DYNAMIC, {50, 86}, 10, 10);
  space->step(1.0 / 30);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(other->get_space(), nullptr);
}

TEST_F(Contacts, HandlerErrorsReachTheCallerAfterTheStep) {
  int calls = 0;
  space->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::BEGIN, InteractionType::ANY, CbType::ANY_BODY(), ground, [&](InteractionCallback&) {
        ++calls;
        throw PhysicsError("handler failed");
      }));
  // Both boxes overlap the floor by 1 px, so the two BEGIN events fall in the same step and the
  // first throw happens with another pair still waiting.
  makeBox(space, BodyType::DYNAMIC, {-50, 86}, 10, 10);
  makeBox(space, BodyType::DYNAMIC, {50, 86}, 10, 10);
  EXPECT_THROW(space->step(1.0 / 30), PhysicsError);
  EXPECT_EQ(calls, 2);  // the second pair still heard
  // Must not throw: the stored error was handed over once, and the contacts have already begun.
  space->step(1.0 / 30);
}

TEST_F(Contacts, SleepAndWakeEventsByPolling) {
  std::vector<std::string> events;
  auto box = makeBox(space, BodyType::DYNAMIC, {0, 80}, 10, 10);
  space->get_listeners().add(std::make_shared<BodyListener>(CbEvent::SLEEP, CbType::ANY_BODY(), [&](BodyCallback& cb) {
    events.push_back("sleep " + cb.get_body()->toString());
  }));
  space->get_listeners().add(std::make_shared<BodyListener>(CbEvent::WAKE, CbType::ANY_BODY(), [&](BodyCallback& cb) {
    events.push_back("wake " + cb.get_body()->toString());
  }));
  stepFor(*space, 3);
  // Exactly one event so far: the box landed and fell asleep, and joining the space awake was not
  // reported as a wake.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "sleep " + box->toString());
  // A tiny upward push is enough to wake the box, and the event arrives with the next step.
  box->applyImpulse({0, -1});
  space->step(1.0 / 30);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], "wake " + box->toString());
}

TEST(ContactBookkeeping, BeginAndEndAlternatePerPairInABusyPile) {
  // Many contacts begin and end while a pile settles and is then scattered: a pair is never begun twice without
  // an end between, and never ended without a begin.
  auto space = std::make_shared<Space>(Vec2{0, 300});
  makeBox(space, BodyType::STATIC, {0, 100}, 600, 20);
  std::vector<std::shared_ptr<Body>> boxes;
  // Ten rows of twelve boxes, 5 px apart sideways and 2 px apart in height, with odd rows shifted
  // by 7. Box 13 is in row 1, column 1, at x = -150 + 25 + 7 = -118 and y = 80 - 22 = 58. The
  // bottom row starts right on the floor's top.
  for (int i = 0; i < 120; ++i) boxes.push_back(makeBox(space, BodyType::DYNAMIC, {-150.0 + (i % 12) * 25 + (i / 12 % 2) * 7, 80.0 - (i / 12) * 22}, 20, 20));
  std::set<std::pair<std::uint64_t, std::uint64_t>> touching;
  int errors = 0;
  // Puts the smaller id first, so the pair gives the same key whichever body is reported as the
  // first.
  auto key = [](InteractionCallback& cb) {
    auto a = cb.get_int1()->get_id(), b = cb.get_int2()->get_id();
    return std::make_pair(std::min(a, b), std::max(a, b));
  };
  // insert reports false when the pair is already in the set, which means a second BEGIN without
  // an END between, and adds one error.
  space->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::BEGIN, InteractionType::ANY, CbType::ANY_BODY(), CbType::ANY_BODY(),
      [&](InteractionCallback& cb) { errors += !touching.insert(key(cb)).second; }));
  // erase returns 0 for a pair that is not in the set, which means an END without a BEGIN, and
  // adds one error.
  space->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::END, InteractionType::ANY, CbType::ANY_BODY(), CbType::ANY_BODY(),
      [&](InteractionCallback& cb) { errors += touching.erase(key(cb)) != 1; }));
  stepFor(*space, 3);
  // Kicks every third box up and alternately left and right, then takes every seventh out of the
  // space, so contacts end both by separation and by removal.
  for (std::size_t i = 0; i < boxes.size(); i += 3) boxes[i]->applyImpulse({(i % 2 ? 1.0 : -1.0) * 40, -60});
  for (std::size_t i = 1; i < boxes.size(); i += 7) boxes[i]->set_space(nullptr);
  stepFor(*space, 2);
  EXPECT_EQ(errors, 0);
  EXPECT_GT(touching.size(), 50u);  // the pile still stands on many contacts
}

TEST(ListenerArguments, BadEventsAndNullsAreRefused) {
  auto noop = [](InteractionCallback&) {};
  // SLEEP belongs to a single body and BEGIN to a pair, so each constructor refuses the other's
  // kind of event.
  EXPECT_THROW(InteractionListener(CbEvent::SLEEP, InteractionType::ANY, CbType::ANY_BODY(), CbType::ANY_BODY(), noop),
               PhysicsError);
  EXPECT_THROW(BodyListener(CbEvent::BEGIN, CbType::ANY_BODY(), [](BodyCallback&) {}), PhysicsError);
  auto space = std::make_shared<Space>();
  EXPECT_THROW(space->get_listeners().add(nullptr), PhysicsError);
  auto body = std::make_shared<Body>();
  EXPECT_THROW(body->get_cbTypes().add(nullptr), PhysicsError);
  auto t = std::make_shared<CbType>();
  EXPECT_TRUE(body->get_cbTypes().add(t));
  EXPECT_FALSE(body->get_cbTypes().add(t));  // a set: kept once
  EXPECT_EQ(body->get_cbTypes().size(), 1u);
}

// A box on a 20° slope: held by friction 0.6, it slides when a pre-listener takes the friction away.
struct Slope : ::testing::Test {
  std::shared_ptr<Space> space = std::make_shared<Space>(Vec2{0, 300});
  CbTypePtr player = std::make_shared<CbType>();
  // Sliding starts when friction falls below tan 20°, about 0.36, so 0.6 holds the box with room
  // to spare.
  std::shared_ptr<Material> rough = std::make_shared<Material>(0, 0.6, 1.2, 1, 0.0006);
  double angle = 20 * M_PI / 180;

  // Builds the ramp and the box in whatever space the fixture holds at the time, so a test can
  // replace the space and call it again for a fresh start.
  std::shared_ptr<Body> placeBox() {
    auto ramp = std::make_shared<Body>(BodyType::STATIC);
    ramp->addShape(std::make_shared<Polygon>(Polygon::box(600, 20), rough));
    ramp->set_rotation(angle);
    ramp->set_space(space);
    // Rest the box on the ramp's top face, turned with it.
    Vec2 up = Vec2{0, -1}.rotated(angle);
    // Half the ramp's thickness and half the box make 10 + 5 = 15 along the ramp's normal; the
    // other 0.2 is a small gap, so the two do not start overlapping.
    auto box = std::make_shared<Body>(BodyType::DYNAMIC, up * 15.2);
    box->addShape(std::make_shared<Polygon>(Polygon::box(10, 10), rough));
    box->set_rotation(angle);
    box->get_cbTypes().add(player);
    box->set_space(space);
    return box;
  }
};

TEST_F(Slope, FrictionHoldsTheBoxAndAPreListenerThatZeroesItLetsItSlide) {
  auto held = placeBox();
  stepFor(*space, 2);
  EXPECT_LT((held->get_position() - Vec2{0, -1}.rotated(angle) * 15.2).get_length(), 2.0);

  // Swaps in an empty space, so the held box and its ramp play no part in the second half.
  space = std::make_shared<Space>(Vec2{0, 300});
  int calls = 0;
  space->get_listeners().add(std::make_shared<PreListener>(
      InteractionType::COLLISION, player, CbType::ANY_BODY(),
      [&](PreCallback& cb) {
        ++calls;
        EXPECT_EQ(cb.get_int1()->get_cbTypes().has(player), true);
        // The listener names the player first and the box is the first body, so the pair did not
        // have to be turned round.
        EXPECT_FALSE(cb.get_swapped());
        EXPECT_NEAR(cb.get_arbiter().get_dynamicFriction(), 0.6, 1e-12);
        Vec2 into = Vec2{0, 1}.rotated(angle);  // from the box into the ramp
        EXPECT_NEAR(cb.get_arbiter().get_normal().x, into.x, 1e-6);
        EXPECT_NEAR(cb.get_arbiter().get_normal().y, into.y, 1e-6);
        cb.get_arbiter().get_collisionArbiter()->set_dynamicFriction(0);
        return PreFlag::ACCEPT;
      },
      0, true));
  auto sliding = placeBox();
  stepFor(*space, 2);
  // Without friction the box accelerates at 300 * sin 20°, about 103, and covers some 205 px in
  // two seconds, still on the ramp's 300 px half-length.
  EXPECT_GT((sliding->get_position() - Vec2{0, -1}.rotated(angle) * 15.2).get_length(), 50.0);
  EXPECT_EQ(calls, 1);  // ACCEPT holds for the contact's life
}

TEST_F(Slope, OnceFlagsAskEveryStepAndIgnoreLetsTheBodyThrough) {
  int calls = 0;
  auto l = std::make_shared<PreListener>(InteractionType::COLLISION, player, CbType::ANY_BODY(), [&](PreCallback&) {
    ++calls;
    return PreFlag::ACCEPT_ONCE;
  });
  space->get_listeners().add(l);
  auto box = placeBox();
  for (int i = 0; i < 10; ++i) space->step(1.0 / 30);
  // One call fewer than the steps is allowed, because the box starts 0.2 px clear of the ramp.
  EXPECT_GE(calls, 9);
  space->get_listeners().remove(l);

  space->get_listeners().add(std::make_shared<PreListener>(InteractionType::COLLISION, player, CbType::ANY_BODY(),
                                                           [](PreCallback&) { return PreFlag::IGNORE; }));
  // The old contact was accepted by the removed listener. Leaving and rejoining discards it, so
  // that the new listener is asked.
  box->set_space(nullptr);
  box->set_space(space);  // a fresh contact under the new listener
  stepFor(*space, 1);
  EXPECT_GT(box->get_position().y, 50);  // fell through the ramp
}

TEST(ArbiterWrites, OnlyInsideAPreHandler) {
  auto space = std::make_shared<Space>(Vec2{0, 300});
  auto floor = makeBox(space, BodyType::STATIC, {0, 100}, 400, 20);
  makeBox(space, BodyType::DYNAMIC, {0, 86}, 10, 10);
  std::string error;
  space->get_listeners().add(std::make_shared<InteractionListener>(
      CbEvent::BEGIN, InteractionType::COLLISION, CbType::ANY_BODY(), CbType::ANY_BODY(), [&](InteractionCallback& cb) {
        // The handler catches the error itself to keep its text; left alone, it would come out of
        // step instead.
        Arbiter a = cb.get_arbiters().front();
        try {
          a.set_dynamicFriction(0);
        } catch (const PhysicsError& e) {
          error = e.what();
        }
      }));
  space->step(1.0 / 30);
  // The string stays empty if the handler never ran or the write went through, so this one
  // comparison covers both.
  EXPECT_EQ(error, "Error: Arbiter::dynamicFriction can only be set inside a pre-handler");
}

}  // namespace
