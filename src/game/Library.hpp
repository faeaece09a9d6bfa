#pragma once
// The loaded game's entity classes by id, split by map: foreground, background and UI. The world owns one;
// the game loader fills it, the level loader and the blocks look classes up in it, unloading empties it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace core {
class EntityClass;
}

namespace game {

class Library {
 public:
  using ClassPtr = std::shared_ptr<core::EntityClass>;
  using ClassMap = std::map<std::int32_t, ClassPtr>;

  ClassMap objects;    // foreground classes
  ClassMap bgObjects;  // background classes (a background class also marked UI stays here)
  ClassMap uiObjects;  // UI classes

  // Files the class under its id in the map of its layer, replacing an entry of the same id; ids below 1
  // are refused with a trace.
  void insert(const ClassPtr& cls);
  // Foreground first, then background, then UI; null (traced) when no map has it.
  ClassPtr byId(std::int32_t id) const;
  // Exact, case-sensitive name; null (traced) when no map has it.
  ClassPtr byName(const std::string& name) const;
  // Takes the entry out of the first map holding it; the class is not cleaned up.
  void remove(std::int32_t id);
  // Cleans every class up once and empties the three maps.
  void removeAll();

  // New lists on every call: foreground and background by lower-case name, UI by name as it is.
  std::vector<ClassPtr> get_allFG() const;
  std::vector<ClassPtr> get_allBG() const;
  std::vector<ClassPtr> get_allUI() const;
};

}  // namespace game
