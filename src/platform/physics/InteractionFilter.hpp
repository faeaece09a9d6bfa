#pragma once
// Which shapes may interact. Two shapes interact in a kind (collision, sensor, fluid) when
// (a.group & b.mask) != 0 and (b.group & a.mask) != 0 for that kind's group and mask. A filter with every word 0
// interacts with nothing. Shared like a material: a change reaches every shape that uses it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::physics {

class Shape;

class InteractionFilter {
 public:
  explicit InteractionFilter(std::int32_t collisionGroup = 1, std::int32_t collisionMask = -1,
                             std::int32_t sensorGroup = 1, std::int32_t sensorMask = -1, std::int32_t fluidGroup = 1,
                             std::int32_t fluidMask = -1);
  InteractionFilter(const InteractionFilter&) = delete;
  InteractionFilter& operator=(const InteractionFilter&) = delete;

  std::int32_t get_collisionGroup() const { return collisionGroup_; }
  std::int32_t set_collisionGroup(std::int32_t v);
  std::int32_t get_collisionMask() const { return collisionMask_; }
  std::int32_t set_collisionMask(std::int32_t v);
  std::int32_t get_sensorGroup() const { return sensorGroup_; }
  std::int32_t set_sensorGroup(std::int32_t v);
  std::int32_t get_sensorMask() const { return sensorMask_; }
  std::int32_t set_sensorMask(std::int32_t v);
  std::int32_t get_fluidGroup() const { return fluidGroup_; }
  std::int32_t set_fluidGroup(std::int32_t v);
  std::int32_t get_fluidMask() const { return fluidMask_; }
  std::int32_t set_fluidMask(std::int32_t v);

  bool shouldCollide(const InteractionFilter& other) const { return pass(collisionGroup_, collisionMask_, other.collisionGroup_, other.collisionMask_); }
  bool shouldSense(const InteractionFilter& other) const { return pass(sensorGroup_, sensorMask_, other.sensorGroup_, other.sensorMask_); }
  bool shouldFlow(const InteractionFilter& other) const { return pass(fluidGroup_, fluidMask_, other.fluidGroup_, other.fluidMask_); }

  std::shared_ptr<InteractionFilter> copy() const;
  std::string toString() const;

 private:
  friend class Shape;
  static bool pass(std::int32_t ga, std::int32_t ma, std::int32_t gb, std::int32_t mb) {
    return (static_cast<std::uint32_t>(ga) & static_cast<std::uint32_t>(mb)) != 0 &&
           (static_cast<std::uint32_t>(gb) & static_cast<std::uint32_t>(ma)) != 0;
  }
  void notify();

  std::int32_t collisionGroup_, collisionMask_, sensorGroup_, sensorMask_, fluidGroup_, fluidMask_;
  std::vector<Shape*> users_;  // not owned
};

}  // namespace platform::physics
