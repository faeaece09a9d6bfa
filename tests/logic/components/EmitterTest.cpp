/*
 * Checks the block that launches particles: how long a particle lives, which way it goes, when
 * changed settings take effect and what bad numbers do. Input 0 emits and passes its number to the
 * probe, while input 1 sets the angle and fires nothing. Either input makes an emitter for the
 * hero on first use, kept in the block's map under that entity. Later signals reuse it until a
 * reset or a level unload empties the map.
 */
#include "logic/components/Emitter.hpp"

#include <cmath>
#include <limits>

#include "core/Particle.hpp"
#include "core/ParticleEmitter.hpp"
#include "logic/components/HeroLevel.hpp"

namespace {

using logic::components::Emitter;
using platform::Dynamic;
using Strings = std::vector<std::string>;

// A saved record: the defaults with the given fields over them.
Dynamic emitterRecord(std::initializer_list<std::pair<const char*, Dynamic>> fields) {
  return hero_level::recordWith(Dynamic::record({{"entityClassId", 50}, {"maxAge", 10}, {"force", 2.0},
                                                      {"rotate", false}, {"angle", 0}, {"independent", false}}),
                                     fields);
}

// The hero at (100, 100) facing right and a class of moving sparks to emit.
class EmitterTest : public hero_level::HeroLevel {
 protected:
  void SetUp() override {
    HeroLevel::SetUp();
    spark = makeClass(50, "spark", true);
    placeHero(100, 100);
  }
  std::shared_ptr<Emitter> emitterBlock(const Dynamic& record = emitterRecord({})) {
    return block<Emitter>("logic.components.Emitter", heroClass, record);
  }
  // Null when the block holds no emitter for the hero.
  std::shared_ptr<core::ParticleEmitter> emitterOf(const std::shared_ptr<Emitter>& b) {
    const auto it = b->emitters.find(hero);
    return it == b->emitters.end() ? nullptr : it->second;
  }

  std::shared_ptr<core::EntityClass> spark;
};

TEST_F(EmitterTest, EmitLaunchesOneParticleCarryingTheNumberThatLivesMaxAgePlusOneThinks) {
  auto b = emitterBlock();
  // The status is the name of the class with the record's id 50; an id the library does not know
  // gives no status.
  EXPECT_EQ(b->get_status(), "spark");
  send(b, 0, 5.0);
  EXPECT_EQ(sent(), Strings{"0:5"});
  auto emitter = emitterOf(b);
  ASSERT_TRUE(emitter);
  ASSERT_EQ(emitter->liveParticles().size(), 1u);
  const auto particle = emitter->liveParticles()[0]->entity;
  EXPECT_DOUBLE_EQ(particle->startValue, 5);
  EXPECT_LT(particle->get_id(), 0);
  EXPECT_GT(particle->displayPos.x, hero->displayPos.x);  // ahead along the facing
  // maxAge is 10 in the record, so the particle outlives ten thinks and the eleventh removes it.
  frames(10);
  EXPECT_EQ(emitter->liveParticles().size(), 1u);
  frames(1);
  EXPECT_TRUE(emitter->liveParticles().empty());
}

TEST_F(EmitterTest, AngleTurnsTheLaunchClockwiseAndIndependentIgnoresTheFacing) {
  struct Case {
    bool independent;
    double faceX, faceY, angle, launchX, launchY;
  };
  const Case cases[] = {
      {false, 1, 0, 90, 0, 1},  // facing right, 90 degrees: downwards
      {false, 1, 0, 0, 1, 0},
      {false, 0, 1, 0, 0, 1},   // the entity's own facing
      {true, 0, 1, 0, 1, 0},    // the world's x axis
      {true, 0, 1, -90, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.independent) + " " + std::to_string(c.angle));
    heroClass->triggers.clear();
    auto b = emitterBlock(emitterRecord({{"independent", c.independent}}));
    hero->forward = math::Vector2D(c.faceX, c.faceY);
    // The angle goes in first because the launch reads it: facing (1, 0) with 90 gives (0, 1),
    // which is down the screen.
    send(b, 1, c.angle);
    EXPECT_TRUE(sent().empty());  // "angle" never signals
    send(b, 0, std::nullopt);
    EXPECT_NEAR(b->fwdVec.x, c.launchX, 1e-6);
    EXPECT_NEAR(b->fwdVec.y, c.launchY, 1e-6);
    EXPECT_EQ(sent(), Strings{"0:null"});
  }
}

TEST_F(EmitterTest, SettingsReachOnlyNewEmittersAndAResetLetsTheOldOneFinish) {
  auto b = emitterBlock();
  send(b, 0, 1.0);
  auto first = emitterOf(b);
  b->set_force(7);
  b->maxAge = 3;
  send(b, 0, 1.0);
  // The emitter copied its settings when it was made: it keeps force 2 and age 10 while the block
  // already holds 7 and 3.
  EXPECT_EQ(emitterOf(b), first);
  EXPECT_DOUBLE_EQ(first->emitForce, 2);
  EXPECT_EQ(first->maxAge, 10);

  b->reset(false);
  // The reset does not end the old emitter at once. It is flagged to finish and leaves the map, so
  // the next signal has to make a new one with the current settings.
  EXPECT_TRUE(first->waitingToClean);
  EXPECT_EQ(traced("CLEAN UP EMITTER:"), 1u);
  EXPECT_TRUE(b->emitters.empty());
  send(b, 1, 45.0);  // an angle alone makes the emitter too
  auto second = emitterOf(b);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_DOUBLE_EQ(second->emitForce, 7);
  EXPECT_EQ(second->maxAge, 3);
  EXPECT_EQ(second->emitAngle, 45);

  // A level unload resets every Emitter block.
  level->unload();
  EXPECT_TRUE(b->emitters.empty());
  EXPECT_TRUE(second->waitingToClean);
}

TEST_F(EmitterTest, BadNumbersAndAnUnknownClassAreTracedAndSkipped) {
  auto b = emitterBlock();
  send(b, 1, std::numeric_limits<double>::infinity());
  EXPECT_EQ(traced("ERROR: emitter angle must be a finite number"), 1u);
  // The refused angle does not even make an emitter.
  EXPECT_TRUE(b->emitters.empty());
  b->set_force(std::nan(""));
  EXPECT_DOUBLE_EQ(b->force, 2);
  // Written straight into the field, so that the emission itself meets the NaN; it is traced and
  // the signal still goes out.
  b->fwdVec.x = std::nan("");
  send(b, 0, 1.0);
  EXPECT_EQ(traced("Error: Invalid vector found. 'x' is NaN"), 1u);
  EXPECT_EQ(sent(), Strings{"0:1"});

  // A class the library does not know: both the emitter and the emission trace, the signal still passes.
  heroClass->triggers.clear();
  auto unknown = emitterBlock(emitterRecord({{"entityClassId", 99}}));
  EXPECT_EQ(unknown->get_status(), std::nullopt);
  send(unknown, 0, 3.0);
  EXPECT_EQ(traced("Unable to find entity class for id:99"), 1u);
  EXPECT_EQ(traced("ERROR - cannot emit null entityClass!"), 1u);
  EXPECT_EQ(sent(), Strings{"0:3"});
}

}  // namespace
