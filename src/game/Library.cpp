/*
 * Sorts shared class pointers into three ordered maps, the map chosen by the layer flags at
 * insertion. Lookups and removal walk the maps in one fixed order and stop at the first live
 * match, so an id present in two maps is reached through the earlier one. The listing calls build
 * sorted copies of the pointers and leave the maps as they are.
 */
#include "game/Library.hpp"

#include <algorithm>

#include "core/EntityClass.hpp"
#include "platform/system/Trace.hpp"

namespace game {

namespace {
// Changes only the ASCII letters A to Z; other bytes, such as those of UTF-8 text, pass through.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

// The sort key is made once per class, not at each comparison. The map runs by ascending id and
// the sort is stable, so classes with equal keys stay in id order.
std::vector<Library::ClassPtr> sortedByName(const Library::ClassMap& map, bool ignoreCase) {
  std::vector<std::pair<std::string, Library::ClassPtr>> keyed;
  keyed.reserve(map.size());
  for (const auto& [id, cls] : map) {
    if (!cls) continue;
    keyed.emplace_back(ignoreCase ? lowerCase(cls->get_name()) : cls->get_name(), cls);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Library::ClassPtr> out;
  out.reserve(keyed.size());
  for (auto& entry : keyed) out.push_back(std::move(entry.second));
  return out;
}
}  // namespace

void Library::insert(const ClassPtr& cls) {
  if (!cls) return;
  const std::int32_t id = cls->get_id();
  if (id < 1) {
    TRACE("refusing to insert library element with zero id:" + cls->toString());
    return;
  }
  TRACE("insert into library [" + std::to_string(id) + "] => :" + cls->toString());
  // Only the chosen map is written; an entry with the same id in another map stays.
  if (cls->bgGlobalLayer)
    bgObjects[id] = cls;
  else if (cls->uiGlobalLayer)
    uiObjects[id] = cls;
  else
    objects[id] = cls;
}

Library::ClassPtr Library::byId(std::int32_t id) const {
  for (const ClassMap* map : {&objects, &bgObjects, &uiObjects}) {
    auto it = map->find(id);
    if (it != map->end() && it->second) return it->second;
  }
  TRACE("Entity class not found in library - id:" + std::to_string(id));
  return nullptr;
}

// A linear scan. If several classes share the name, the lowest id in the first map that has one
// wins.
Library::ClassPtr Library::byName(const std::string& name) const {
  for (const ClassMap* map : {&objects, &bgObjects, &uiObjects}) {
    for (const auto& [id, cls] : *map)
      if (cls && cls->get_name() == name) return cls;
  }
  TRACE("Entity class not found in library - name:" + name);
  return nullptr;
}

void Library::remove(std::int32_t id) {
  for (ClassMap* map : {&objects, &bgObjects, &uiObjects}) {
    auto it = map->find(id);
    if (it != map->end() && it->second) {
      map->erase(it);
      return;
    }
  }
  TRACE("Entity class not found in library for DELETE:" + std::to_string(id));
}

void Library::removeAll() {
  // Take the maps first: a class's clean-up must not see a half-emptied library.
  ClassMap fg, bg, ui;
  fg.swap(objects);
  bg.swap(bgObjects);
  ui.swap(uiObjects);
  // A class that a clean-up inserts goes into the emptied members and outlives this call.
  for (ClassMap* map : {&fg, &bg, &ui})
    for (const auto& [id, cls] : *map)
      if (cls) cls->cleanup();
}

std::vector<Library::ClassPtr> Library::get_allFG() const { return sortedByName(objects, true); }
std::vector<Library::ClassPtr> Library::get_allBG() const { return sortedByName(bgObjects, true); }
// Case counts here, so "Zoo" comes before "apple".
std::vector<Library::ClassPtr> Library::get_allUI() const { return sortedByName(uiObjects, false); }

}  // namespace game
