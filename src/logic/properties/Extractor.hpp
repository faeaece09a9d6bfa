#pragma once
// The Extractor block: reads one property of an entity (the signal's own, or a placed one chosen by id) when a
// signal arrives and sends the value on, typed as the property is: built-in properties and the custom values
// that Object Value blocks keep.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/math/Vector2D.hpp"
#include "logic/Node.hpp"

namespace logic::properties {

class Extractor : public Node {
 public:
  using Reader = platform::Dynamic (Extractor::*)(core::Entity&);

  static constexpr std::int32_t MAX_PROPS = 10;
  static const std::array<const char*, 12> availableProps;

  static constexpr bool resetOnToggleMode = true;
  Extractor(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  const std::string& get_prop() const { return _prop; }
  // A change of property made in the settings panel: a change of data type removes the output's links.
  std::string set_prop(const std::string& name);
  std::int32_t get_dataType() const { return _dataType; }
  std::int32_t set_dataType(std::int32_t type);
  void invalidateLinks();
  void updateStatus();
  EntityPtr cacheTargetEntity();

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void syncState() override { updateStatus(); }
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  platform::Dynamic extractX(core::Entity& e);
  platform::Dynamic extractY(core::Entity& e);
  platform::Dynamic extractAlpha(core::Entity& e);
  platform::Dynamic extractRotation(core::Entity& e);
  platform::Dynamic extractSpin(core::Entity& e);
  platform::Dynamic extractXVelocity(core::Entity& e);
  platform::Dynamic extractYVelocity(core::Entity& e);
  platform::Dynamic extractScaleX(core::Entity& e);
  platform::Dynamic extractScaleY(core::Entity& e);
  platform::Dynamic extractStartVal(core::Entity& e);
  platform::Dynamic extractId(core::Entity& e);
  platform::Dynamic extractName(core::Entity& e);
  platform::Dynamic extractCustom(core::Entity& e);

  std::int32_t targetId = 0;
  std::int32_t version = 1;  // below 2 "rotation" is whole degrees
  Reader extractFunc = &Extractor::extractX;
  math::Vector2D velocityCache;
  std::optional<std::string> customPropTuple;
  bool extractorTargetFound = false;
  // Target id -> the entity found for it. Weak, and checked on use: the entity may be cleaned since.
  std::map<std::int32_t, std::weak_ptr<core::Entity>> states;

 private:
  // keepLinks: the property is being restored (saved record, reset), so the saved graph's links stay even
  // when the restored type differs from the one the block started with.
  void applyProp(const std::string& name, bool keepLinks);
  void changeDataType(std::int32_t type, bool keepLinks);
  // A velocity component of the body; 0 (traced) without one.
  double velocityOf(core::Entity& e, bool x);

  std::string _prop;
  std::int32_t _dataType = 2;
  bool restoring_ = false;
};

}  // namespace logic::properties
