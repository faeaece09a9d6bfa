// One shared callback type per targeted entity id, and the pending mark that puts it on each rebuilt body.
#include <gtest/gtest.h>

#include "sim/CollisionListenerRegistry.hpp"

namespace {

TEST(CollisionListenerRegistryTest, RegisteringMakesATypeAndAPendingMarkThatOnlyClearingRemoves) {
  const auto& registry = sim::CollisionListenerRegistry::get_instance();
  EXPECT_EQ(registry, sim::CollisionListenerRegistry::get_instance());
  EXPECT_FALSE(registry->isRegistered(7));
  EXPECT_FALSE(registry->hasPendingRegistration(7));
  EXPECT_FALSE(registry->collisionTypeForEntityId(7));

  const auto first = registry->registerEntityId(7);
  const auto second = registry->registerEntityId(7);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(registry->collisionTypeForEntityId(7), second);
  EXPECT_TRUE(registry->isRegistered(7));
  EXPECT_TRUE(registry->hasPendingRegistration(7));

  EXPECT_TRUE(registry->clearPendingRegistration(7));
  EXPECT_FALSE(registry->hasPendingRegistration(7));
  EXPECT_TRUE(registry->isRegistered(7));
  EXPECT_FALSE(registry->clearPendingRegistration(7));
}

}  // namespace
