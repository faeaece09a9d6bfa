#pragma once
// The playing level of the trigger tests with a running hero of a 32-pixel class, for component blocks that
// act on the level: signals sent as a link would send them, and what the block sent read off its probe.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "logic/triggers/TriggerLevel.hpp"

namespace hero_level {

// A saved record: the block's defaults with the given fields over them (saved blocks carry every key, and an
// absent key would set its property to nothing).
inline platform::Dynamic recordWith(platform::Dynamic defaults,
                                    std::initializer_list<std::pair<const char*, platform::Dynamic>> fields) {
  for (const auto& [key, value] : fields) defaults.setField(key, value);
  return defaults;
}

class HeroLevel : public trigger_level::TriggerLevel {
 protected:
  void SetUp() override {
    TriggerLevel::SetUp();
    heroClass = makeClass(40, "hero");
  }
  // The hero with its picture's top-left at (x, y), thinking every frame.
  void placeHero(double x, double y) {
    hero = place(heroClass, 7, x, y);
    hero->running = true;
  }
  void send(const logic::NodePtr& block, std::int32_t index, const logic::SignalNum& num) {
    logic::Node::deliver(*block, hero, index, num, std::nullopt, nullptr);
  }
  // What the probe logged since the last call.
  std::vector<std::string> sent() {
    auto log = std::move(probe->log);
    probe->log.clear();
    return log;
  }

  std::shared_ptr<core::EntityClass> heroClass;
  std::shared_ptr<core::Entity> hero;
};

}  // namespace hero_level
