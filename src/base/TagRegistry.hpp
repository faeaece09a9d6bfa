#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace util {

// The names in use that must stay unique: entity-class names (one set per game) and animation names (one set
// per entity class).
class TagRegistry {
 public:
  using NameSet = std::map<std::string, bool, std::less<>>;

  static const std::shared_ptr<TagRegistry>& get_instance();
  // Tests start from an empty registry.
  static void resetInstance();

  NameSet eClasses;
  std::map<std::int32_t, NameSet> animations;

  void registerClass(const std::string& name);
  void unregisterClass(const std::string& name);
  bool isClassRegistered(const std::string& name) const;

  void registerAnimation(std::int32_t classId, const std::string& name);
  void unregisterAnimation(std::int32_t classId, const std::string& name);
  bool isAnimationRegistered(std::int32_t classId, const std::string& name) const;
  // Every animation name of a class (the class is gone).
  void unregisterAnimations(std::int32_t classId);

  // The name itself when `taken` lacks it, else a numbered variant that `taken` lacks ("hero" → "hero-2",
  // "hero-9" → "hero-10"). Reads `taken` only; the caller registers the result.
  static std::string findNewName(std::string name, const NameSet& taken);

  static void dumpTags(const NameSet& map);

 private:
  static std::shared_ptr<TagRegistry> instance_;
};

}  // namespace util
