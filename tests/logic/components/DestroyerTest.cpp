/*
 * Checks the block that removes an entity when a signal arrives, in three situations: a free
 * entity, one attached to a holder, and one that belongs to a particle emitter. The fixture puts
 * the block on a crate class and delivers straight into its input 0. The probe then shows for
 * which entity the output fired, and the level, the holder or the emitter shows what became of the
 * entity.
 */
#include "logic/components/Destroyer.hpp"

#include <gtest/gtest.h>

#include "core/Particle.hpp"
#include "core/ParticleEmitter.hpp"
#include "logic/triggers/TriggerLevel.hpp"

namespace {

using logic::components::Destroyer;
using platform::Dynamic;

class DestroyerTest : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    crate = makeClass(10, "Crate", true);
    // Cleared before the block is made, so the first test can tell that making the block sets it.
    crate->disjoin = false;
    destroyer = block<Destroyer>("logic.components.Destroyer", crate);
  }
  void destroy(const logic::EntityPtr& entity, double num = 4) {
    logic::Node::deliver(*destroyer, entity, 0, num, std::nullopt, nullptr);
  }
  // Compares the entity itself, so another one under the same key does not count.
  bool inLevel(const logic::EntityPtr& e) const { return level->entities.get(e->key) == e; }

  std::shared_ptr<core::EntityClass> crate;
  std::shared_ptr<Destroyer> destroyer;
};

TEST_F(DestroyerTest, AFreeEntityIsDespawnedAndOutStillFiresForIt) {
  EXPECT_TRUE(crate->disjoin);  // set by the block, so the level never merges these bodies
  const auto e = place(crate, 1, 0, 0);
  ASSERT_TRUE(inLevel(e));
  destroy(e);
  EXPECT_FALSE(inLevel(e));
  EXPECT_EQ(probe->log, (std::vector<std::string>{"0:4"}));
  EXPECT_EQ(probe->entities, (std::vector<std::int32_t>{1}));

  // Without an entity: traced, nothing fires.
  destroy(nullptr);
  EXPECT_EQ(probe->log.size(), 1u);
  EXPECT_EQ(traced("ERROR: destroy signal without an entity"), 1u);
}

TEST_F(DestroyerTest, AnAttachedEntityLeavesItsHolderWhichStays) {
  const auto holder = place(makeClass(11, "Holder"), 1, 0, 0);
  // The rider is not placed in the level, so both sides of the attachment are set by hand.
  const auto rider = crate->createEntity(0, 0, false);
  rider->set_id(-4);
  rider->attachedTo = holder;
  holder->attach(rider);
  ASSERT_EQ(holder->attachments.size(), 1u);
  destroy(rider);
  EXPECT_TRUE(holder->attachments.empty());
  EXPECT_TRUE(inLevel(holder));
  EXPECT_EQ(probe->entities, (std::vector<std::int32_t>{-4}));
}

TEST_F(DestroyerTest, AParticleGoesBackToItsEmitterInsteadOfBeingDespawned) {
  const auto source = place(makeClass(11, "Source"), 1, 0, 0);
  const auto emitter = core::ParticleEmitter::create(crate->get_id());
  emitter->maxAge = 1000;
  emitter->emit(source, math::Vector2D(1, 0), false, 0);
  ASSERT_EQ(emitter->liveParticles().size(), 1u);
  const auto particle = emitter->liveParticles().front();
  destroy(particle->entity);
  // The particle is only marked for removal: its entity is not cleaned yet, and the output has
  // fired once.
  EXPECT_EQ(particle->state, core::Particle::STATE_DEATHROW);
  EXPECT_FALSE(particle->entity->get_cleaned());
  EXPECT_EQ(probe->log.size(), 1u);
}

}  // namespace
