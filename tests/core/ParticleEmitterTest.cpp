// Particle emitters: the live cap, ageing and retirement into a pool per class, where a particle starts and
// how it turns, and releasing the pools.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "core/Particle.hpp"
#include "core/ParticleEmitter.hpp"
#include "editor/shell/ShellTestSupport.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Trace.hpp"

namespace {

using core::Particle;
using core::ParticleEmitter;

// Drives emitters by hand through emit() and think() and checks which particles are live, which
// are pooled and where they start. The fixture puts two classes in the world's library and a level
// in the world before a test makes an emitter, since create() is given just a class id. A particle
// goes from the live list to the emitter's deadlist in think(), and a later emit() takes it from
// there. That list is shared through the static objectPool by emitters of the same class, so what
// one emitter retires another can bring back.
class ParticleEmitterTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world = game::World::get_instance();
    spark = addClass(40);
    smoke = addClass(41);
    level = game::Level::create(platform::Dynamic::record({{"id", 3}}));
    world->set_level(level);
    source = spark->createEntity(100, 100, false);
    // The two radii, 10 here and 4 on the class images, are fixed so that the start distance can
    // be worked out by hand.
    source->get_image()->boundRadius = 10;
  }
  std::shared_ptr<core::EntityClass> addClass(std::int32_t id) {
    auto cls = core::EntityClass::create(id);
    cls->get_image()->boundRadius = 4;
    world->library->insert(cls);
    return cls;
  }
  // Returns the newest live particle, or null when none is live. At the cap a refused emit still
  // gives back an older particle, so a non-null result alone does not prove that one was emitted.
  std::shared_ptr<Particle> emitOne(const std::shared_ptr<ParticleEmitter>& emitter,
                                    math::Vector2D direction = math::Vector2D(1, 0), bool aim = false) {
    emitter->emit(source, direction, aim, 0);
    return emitter->liveParticles().empty() ? nullptr : emitter->liveParticles().back();
  }
  // A particle without Nape physics or without a body counts as outside the space, the same as one
  // whose body was taken out.
  static bool inSpace(const std::shared_ptr<Particle>& particle) {
    auto nape = std::dynamic_pointer_cast<core::NapePhysics>(particle->entity->physics);
    return nape && nape->body && nape->body->get_space() != nullptr;
  }

  std::shared_ptr<game::World> world;
  std::shared_ptr<core::EntityClass> spark, smoke;
  std::shared_ptr<game::Level> level;
  std::shared_ptr<core::Entity> source;
};

TEST_F(ParticleEmitterTest, AtTheCapEmitWaitsForARetirementAndThenReusesThePooledParticle) {
  auto emitter = ParticleEmitter::create(spark->get_id());
  // High enough that the think below retires just the particle that was deactivated, not the
  // others by age.
  emitter->maxAge = 1000;
  for (int i = 0; i < ParticleEmitter::MAX_PARTICLES; ++i) emitOne(emitter);
  ASSERT_EQ(emitter->liveParticles().size(), 200u);
  const auto first = emitter->liveParticles().front();
  EXPECT_LT(first->entity->get_id(), 0);

  platform::system::TraceCapture traces;
  emitOne(emitter);
  EXPECT_EQ(emitter->liveParticles().size(), 200u);
  EXPECT_TRUE(traces.messages().empty());  // the cap refuses silently

  // Deactivating only marks the particle; it stays in the live list until the next think moves it
  // to the pool.
  first->deactivate();
  EXPECT_EQ(first->state, Particle::STATE_DEATHROW);
  emitter->think(0);
  EXPECT_EQ(emitter->liveParticles().size(), 199u);
  EXPECT_EQ(first->state, Particle::STATE_DEAD);
  EXPECT_FALSE(inSpace(first));

  const std::int32_t oldId = first->entity->get_id();
  // With 199 live there is room for one, and the pool is used before a new particle is made, so
  // the same object comes back.
  EXPECT_EQ(emitOne(emitter), first);
  EXPECT_EQ(emitter->liveParticles().size(), 200u);
  EXPECT_EQ(first->state, Particle::STATE_ALIVE);
  EXPECT_TRUE(inSpace(first));
  EXPECT_LT(first->entity->get_id(), oldId);  // a fresh transient id
}

TEST_F(ParticleEmitterTest, ParticlesRetireInTheThinkAfterTheirAgeRunsOut) {
  auto emitter = ParticleEmitter::create(spark->get_id());
  emitter->maxAge = 0;
  const auto particle = emitOne(emitter);
  ASSERT_TRUE(particle && particle->entity);
  EXPECT_TRUE(inSpace(particle));
  // An age limit of 0 lets the particle live until the first think and no longer.
  emitter->think(0);
  EXPECT_TRUE(emitter->liveParticles().empty());
  EXPECT_EQ(particle->state, Particle::STATE_DEAD);
  EXPECT_EQ(*emitter->deadlist, std::vector<std::shared_ptr<Particle>>{particle});
  EXPECT_FALSE(inSpace(particle));

  // With a limit of 2 the particle outlasts two thinks and goes in the third. The pool already
  // holds the particle from above, so its age has to start again when it is reused.
  emitter->maxAge = 2;
  emitOne(emitter);
  emitter->think(0);
  emitter->think(0);
  EXPECT_EQ(emitter->liveParticles().size(), 1u);
  emitter->think(0);
  EXPECT_TRUE(emitter->liveParticles().empty());
}

TEST_F(ParticleEmitterTest, StartsOutsideBothSpritesOnTheSideOfTheForceAndTurnsByTheTruncatedAngle) {
  const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  struct Case {
    double force;
    math::Vector2D direction;
    bool rotate;
    // Which way along the direction the particle starts: 1 for a positive force, -1 for zero or a
    // negative one.
    double sign;
    double rot;
  };
  const std::vector<Case> cases{
      {0.2, math::Vector2D(1, 0), false, 1, 0},
      {0, math::Vector2D(1, 0), false, -1, 0},
      {-0.5, math::Vector2D(0, 1), false, -1, 0},
      // 57.2957795 rather than 180/π: 30° lands just below 30 and truncates to 29.
      {0.2, math::Vector2D(c30, s30), true, 1, 29},
      {0.2, math::Vector2D(0, -1), true, 1, -89},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "force " << c.force << " rot " << c.rot);
    auto emitter = ParticleEmitter::create(spark->get_id());
    emitter->emitForce = c.force;
    emitter->rotate = c.rotate;
    const math::Vector2D origin = source->get_origin();
    const auto particle = emitOne(emitter, c.direction, true);
    ASSERT_TRUE(particle && particle->entity);
    auto nape = std::dynamic_pointer_cast<core::NapePhysics>(particle->entity->physics);
    ASSERT_TRUE(nape && nape->initialPosition);
    // Source radius 10, particle radius 4 and a gap of 6 make 20. Force 0.2 along (1, 0) starts at
    // origin.x + 20, force 0 at origin.x - 20.
    const double offset = 10 + 4 + 6;
    EXPECT_DOUBLE_EQ(nape->initialPosition->x, origin.x + offset * c.sign * c.direction.x);
    EXPECT_DOUBLE_EQ(nape->initialPosition->y, origin.y + offset * c.sign * c.direction.y);
    // Truncation goes toward zero: straight up gives just above -90 degrees, which becomes -89,
    // not -90.
    EXPECT_NEAR(particle->entity->get_rot(), c.rot, 1e-9);
    emitter->reset();
  }
}

TEST_F(ParticleEmitterTest, EmittersOfOneClassShareOnePoolAndAnUnknownClassEmitsNothing) {
  auto a = ParticleEmitter::create(spark->get_id());
  auto b = ParticleEmitter::create(spark->get_id());
  auto other = ParticleEmitter::create(smoke->get_id());
  // Compares the list pointers, not their contents; two separate empty lists would not pass.
  EXPECT_EQ(a->deadlist, b->deadlist);
  EXPECT_NE(a->deadlist, other->deadlist);
  EXPECT_EQ(ParticleEmitter::objectPool.at(spark->get_id()), a->deadlist);

  a->maxAge = 0;
  const auto particle = emitOne(a);
  a->think(0);
  EXPECT_TRUE(other->deadlist->empty());
  EXPECT_EQ(emitOne(b), particle);
  // The reused particle has to point at the emitter that took it, not at the one that retired it.
  EXPECT_EQ(particle->emitter.lock(), b);
  EXPECT_TRUE(a->liveParticles().empty());

  platform::system::TraceCapture traces;
  auto unknown = ParticleEmitter::create(99);
  EXPECT_TRUE(traces.contains("Unable to find entity class for id:99"));
  EXPECT_TRUE(ParticleEmitter::objectPool.count(99));
  // The unknown id gets a pool entry, yet its emitter is not listed in the level.
  EXPECT_TRUE(ParticleEmitter::emittersOf(*level) == (std::vector{a, b, other}));
  unknown->emit(source, math::Vector2D(1, 0), false, 0);
  EXPECT_TRUE(traces.contains("ERROR - cannot emit null entityClass!"));
  EXPECT_TRUE(unknown->liveParticles().empty());
}

TEST_F(ParticleEmitterTest, ReleasingThePoolEmptiesTheListsLiveEmittersHold) {
  auto emitter = ParticleEmitter::create(spark->get_id());
  emitter->maxAge = 0;
  const auto retired = emitOne(emitter);
  // Held separately because releasing the pool clears the particle's own pointer to it.
  const auto entity = retired->entity;
  emitter->think(0);
  ASSERT_EQ(emitter->deadlist->size(), 1u);

  ParticleEmitter::releasePool();
  EXPECT_TRUE(ParticleEmitter::objectPool.empty());
  // The emitter still holds the shared list after the map is emptied, so the list itself must be
  // cleared, or the next emit would take a cleaned particle.
  EXPECT_TRUE(emitter->deadlist->empty());
  EXPECT_TRUE(entity->get_cleaned());
  EXPECT_EQ(retired->entity, nullptr);

  // The emitter goes on with fresh particles, not the cleaned one.
  platform::system::TraceCapture traces;
  const auto next = emitOne(emitter);
  ASSERT_TRUE(next && next->entity);
  EXPECT_NE(next, retired);
  EXPECT_FALSE(next->entity->get_cleaned());
  EXPECT_FALSE(traces.contains("no entity"));
}

TEST_F(ParticleEmitterTest, AnExpiringEmitterLeavesTheLevelOnceItsLastParticleIsRetired) {
  auto emitter = ParticleEmitter::create(spark->get_id());
  emitter->maxAge = 1;
  emitOne(emitter);
  emitter->cleanupOnExpire();
  // Refused: an emitter told to expire takes no new particles, so one stays live.
  emitOne(emitter);
  EXPECT_EQ(emitter->liveParticles().size(), 1u);
  emitter->think(0);
  EXPECT_EQ(ParticleEmitter::emittersOf(*level).size(), 1u);
  // With a limit of 1 the particle goes in this second think, and the emitter leaves the level in
  // the same call.
  emitter->think(0);
  EXPECT_TRUE(emitter->liveParticles().empty());
  EXPECT_TRUE(ParticleEmitter::emittersOf(*level).empty());
}

}  // namespace
