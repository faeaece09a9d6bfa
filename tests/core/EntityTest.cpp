// What the rest of the system relies on of an entity so far: identity, mailbox registration with the
// current level, and a release that happens once.
#include <gtest/gtest.h>

#include "app/ShellTestSupport.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "util/MailboxList.hpp"
#include "util/MessageRegistry.hpp"

namespace {

using platform::system::TraceCapture;

class EntityTest : public shelltest::ShellTest {};

TEST_F(EntityTest, CountedOnceAndReleasedOnce) {
  const std::int32_t before = util::Profiler::entities;
  auto entity = core::Entity::create(core::EntityClass::create(4), -2);
  entity->name = "spark";
  EXPECT_EQ(entity->get_id(), -2);
  EXPECT_EQ(entity->entityClass->get_cols(), 1);
  EXPECT_EQ(util::Profiler::entities, before + 1);
  entity->cleanup();
  EXPECT_EQ(util::Profiler::entities, before);
  TraceCapture cap;
  entity->cleanup();
  EXPECT_TRUE(cap.contains("ERROR - tried to double-clean entity:spark"));
  EXPECT_EQ(util::Profiler::entities, before);
}

TEST_F(EntityTest, ResetAndAttachRegisterWithTheCurrentLevel) {
  auto world = game::World::get_instance();
  Grid::create(world, 32);
  auto level = game::Level::create(platform::Dynamic::record({{"id", 3}, {"name", "L"}}));
  world->set_level(level);
  auto cls = core::EntityClass::create(8);
  cls->mailboxes->boxMap["ping"];  // the class listens for "ping"
  auto holder = core::Entity::create(cls, 1);
  auto rider = core::Entity::create(cls, 2);

  holder->reset();
  EXPECT_TRUE(holder->messagesRegistered);
  EXPECT_EQ(level->messageRegistry->entityByIdForMsg(1, "ping"), holder);
  holder->attach(rider);
  EXPECT_TRUE(rider->messagesRegistered);
  EXPECT_EQ(level->messageRegistry->entityByIdForMsg(2, "ping"), rider);
}

}  // namespace
