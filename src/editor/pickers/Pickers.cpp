/*
 * Fills combo boxes with entity classes, placed entities and fonts, and turns a chosen text back
 * into an id. The rows are plain names, so the extract functions look the name up again in the
 * library or the current level, and give 0 when nothing matches. An entity picker depends on a
 * class picker: a listener on the class picker refills it when another class is chosen. The order
 * in which the level's maps are walked matters, as it decides between several matches.
 */
#include "editor/pickers/Pickers.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "widgets/UI.hpp"
#include "widgets/components/ComboBox.hpp"
#include "widgets/components/List.hpp"

namespace util {

using com::corvix::components::ComboBox;
using platform::Dynamic;
using ClassPtr = std::shared_ptr<core::EntityClass>;
using EntityPtr = std::shared_ptr<core::Entity>;

namespace {

// The maps a search walks: the game layer, then the interface and background unless `gameLayerOnly`.
std::vector<const game::Level::EntityMap*> mapsOf(const game::Level& level, bool gameLayerOnly) {
  // The pointers refer to maps inside the level, so the result must not outlive it.
  if (gameLayerOnly) return {&level.entities};
  return {&level.entities, &level.uiEntities, &level.bgEntities};
}

// One of the three is enough: a class that moves, collides or is solid.
bool physical(const core::EntityClass& cls) { return cls.get_moves() || cls.collides || cls.solid; }

// Items go in at once when the list exists (its rows are rebuilt once), else they wait in the box as usual.
void appendItems(ComboBox& picker, const std::vector<Dynamic>& items) {
  if (items.empty()) return;
  if (const auto& list = picker.get_list()) {
    list->addItems(items);
    picker.updateSize();
    return;
  }
  for (const Dynamic& item : items) picker.addItem(item);
}

// Gives nothing when the selected item is not text, which includes an empty selection.
std::optional<std::string> selectedText(const ComboBox& picker) {
  const Dynamic item = picker.get_selectedItem();
  if (const std::string* text = item.textPtr()) return *text;
  return std::nullopt;
}

}  // namespace

// The candidates come from the level's placed entities or from the whole library, and the physical
// filter then applies to both. The class to preselect is classId if it is 0 or more, else the
// class of the entity with entityId.
Pickers::Picker Pickers::buildEntityClassPicker(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                std::int32_t entityId, std::int32_t classId, const std::string& label,
                                                bool placedOnly, bool physicalOnly) {
  auto picker = ComboBox::create(parent, 0, 0, label);
  const auto world = game::World::get_instance();
  const auto level = game::World::currentLevel();

  std::int32_t preselected = 0;
  if (classId > -1) {
    preselected = classId;
  } else if (level) {
    // A later map's match stands over an earlier one's.
    for (const auto* map : mapsOf(*level, physicalOnly)) {
      for (const auto& entity : *map) {
        if (entity->get_id() != entityId) continue;
        if (entity->entityClass) preselected = entity->entityClass->get_id();
        // Ends the walk of this map only; the next map is still searched and may replace the
        // match.
        break;
      }
    }
  }

  std::vector<ClassPtr> candidates;
  // Lists each class once, in the order its first entity is met: entities of classes A, B, A give
  // A, B. Without a level the list stays empty.
  if (placedOnly) {
    if (level) {
      for (const auto* map : mapsOf(*level, physicalOnly))
        for (const auto& entity : *map)
          if (entity->entityClass &&
              std::find(candidates.begin(), candidates.end(), entity->entityClass) == candidates.end())
            candidates.push_back(entity->entityClass);
    }
  } else {
    candidates = world->library->get_allFG();
    if (!physicalOnly) {
      for (auto&& more : {world->library->get_allUI(), world->library->get_allBG()})
        candidates.insert(candidates.end(), more.begin(), more.end());
    }
  }

  std::vector<Dynamic> items;
  // The row for any type is offered only when the caller passed that very text as the label.
  if (label == ANY_TYPE) items.emplace_back(ANY_TYPE);
  std::optional<std::string> chosen;
  for (const auto& cls : candidates) {
    if (!cls || (physicalOnly && !physical(*cls))) continue;
    items.emplace_back(cls->get_name());
    // The preselection is found by id among the rows that passed the filter, so a class filtered
    // out is not selected.
    if (cls->get_id() == preselected) chosen = cls->get_name();
  }
  appendItems(*picker, items);
  if (chosen) picker->set_selectedItem(Dynamic(*chosen));
  return picker;
}

// Gives 0 for no selection and for a text that names no class in the library.
std::int32_t Pickers::extractSelectedClassId(const ComboBox& picker) {
  const auto name = selectedText(picker);
  if (!name) return 0;
  const auto cls = game::World::get_instance()->library->byName(*name);
  return cls ? cls->get_id() : 0;
}

// Builds the box beside the class picker, under the same parent, and fills it for the class
// selected now. Without a class picker the result is null.
Pickers::Picker Pickers::buildEntityPicker(bool allowAny, const Picker& classPicker, std::int32_t entityId) {
  if (!classPicker) {
    TRACE("ERROR - an object picker needs a type picker; none built");
    return nullptr;
  }
  auto parent = std::dynamic_pointer_cast<platform::display::DisplayObjectContainer>(classPicker->get_parent());
  auto picker = ComboBox::create(parent, 0, 0, allowAny ? UI::ANY : SELECT_OBJECT);
  // Starts disabled; populateEntityPicker enables it once it has something to select.
  picker->set_enabled(false);
  populateEntityPicker(allowAny, *classPicker, *picker, entityId);
  // Held weakly both ways: the pickers belong to the panel, and this listener lives on the class picker.
  const std::weak_ptr<ComboBox> weakPicker = picker, weakClasses = classPicker;
  // The box's list announces the preselection as a choice when it is first opened: only another class refills.
  auto shown = std::make_shared<std::optional<std::string>>(selectedText(*classPicker));
  classPicker->addEventListener(platform::events::Event::SELECT,
                                platform::events::Listener([weakPicker, weakClasses, allowAny, shown](platform::events::Event&) {
                                  const auto entities = weakPicker.lock();
                                  const auto classes = weakClasses.lock();
                                  if (!entities || !classes) return;
                                  auto now = selectedText(*classes);
                                  // If A was preselected and the list announces A, nothing happens
                                  // and the chosen entity stays; a change to B goes on to the
                                  // refill.
                                  if (now == *shown) return;
                                  *shown = std::move(now);
                                  // The old rows must go first, since populateEntityPicker only
                                  // appends.
                                  entities->removeAll();
                                  // Enabled here because the refill leaves the box's state alone
                                  // when it finds no match and may not offer "any"; the author can
                                  // then still choose a row.
                                  entities->set_enabled(true);
                                  entities->set_selectedItem(Dynamic());
                                  populateEntityPicker(allowAny, *classes, *entities);
                                }));
  return picker;
}

// Appends the entities of the selected class, sorted by name, and selects the one with entityId.
// The caller empties a box that was filled before.
void Pickers::populateEntityPicker(bool allowAny, const ComboBox& classPicker, ComboBox& entityPicker,
                                   std::int32_t entityId) {
  const std::int32_t classId = extractSelectedClassId(classPicker);
  std::vector<Dynamic> items;
  std::optional<std::string> chosen;
  bool found = false;
  if (allowAny) {
    items.emplace_back(UI::ANY);
    // Where "any" is allowed, id 0 stands for it, matching the 0 that extractSelectedEntityId
    // gives when no entity fits.
    if (entityId == 0) {
      chosen = UI::ANY;
      found = true;
    }
  }

  if (const auto level = game::World::currentLevel()) {
    // Keys made once: a level of thousands of entities sorts without lowering names at every comparison.
    std::vector<std::pair<std::string, const core::Entity*>> sorted;
    // The three sizes together are an upper bound, so the vector does not grow while it is filled.
    sorted.reserve(level->entities.size() + level->uiEntities.size() + level->bgEntities.size());
    for (const auto* map : mapsOf(*level, false))
      for (const auto& entity : *map)
        if (entity->entityClass && entity->entityClass->get_id() == classId)
          sorted.emplace_back(platform::system::Utf8::toLowerAscii(entity->name), entity.get());
    // The sort ignores ASCII case, and being stable it keeps names such as "Key" and "key" in the
    // order the maps gave them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    items.reserve(items.size() + sorted.size());
    for (const auto& [key, entity] : sorted) {
      items.emplace_back(entity->name.empty() ? std::string(NO_NAME) : entity->name);
      // Should several entities carry the id, the last in sorted order is selected.
      if (entity->get_id() == entityId) {
        chosen = items.back().toText();
        found = true;
      }
    }
  }
  appendItems(entityPicker, items);

  if (found) {
    entityPicker.set_selectedItem(Dynamic(*chosen));
    entityPicker.set_enabled(true);
    return;
  }
  // Reached when no listed entity has the id. With "any" allowed the box falls back to it and is
  // enabled; otherwise it keeps the state the caller gave it.
  TRACE("Error - object not found:" + std::to_string(entityId));
  if (allowAny) {
    entityPicker.set_selectedItem(Dynamic(UI::ANY));
    entityPicker.set_enabled(true);
  } else {
    TRACE("Error - no object found, and ANY not available!");
  }
}

// Returns the first entity with the chosen name, in map order. A classId below 1 accepts an entity
// of any class; otherwise the class must match too, and the search goes on past a namesake of
// another class.
std::int32_t Pickers::extractSelectedEntityId(const ComboBox& picker, std::int32_t classId) {
  const auto name = selectedText(picker);
  const auto level = game::World::currentLevel();
  if (!name || !level) return 0;
  // The background map too, after the others: a background entity chosen reads back as itself.
  for (const auto* map : mapsOf(*level, false)) {
    for (const auto& entity : *map) {
      if (entity->name != *name) continue;
      if (classId < 1 || (entity->entityClass && entity->entityClass->get_id() == classId)) return entity->get_id();
      TRACE("Names match, but classes DON'T! ...");
    }
  }
  return 0;
}

Pickers::Picker Pickers::buildFontPicker(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                         const std::optional<std::string>& selectedFont) {
  auto picker = ComboBox::create(parent, 0, 0, SELECT_FONT, nullptr, FONT_PICKER_WIDTH, FONT_PICKER_HEIGHT);
  std::vector<Dynamic> items;
  items.reserve(UI::FONTS.size() + UI::PIXEL_FONTS.size());
  // Both lists go in backwards, the pixel fonts first: pixel fonts P, Q and fonts A, B give the
  // rows Q, P, B, A.
  for (auto it = UI::PIXEL_FONTS.rbegin(); it != UI::PIXEL_FONTS.rend(); ++it) items.emplace_back(std::string(*it));
  for (auto it = UI::FONTS.rbegin(); it != UI::FONTS.rend(); ++it) items.emplace_back(std::string(*it));
  appendItems(*picker, items);
  // Without a font given, no row is selected here.
  if (selectedFont) picker->set_selectedItem(Dynamic(*selectedFont));
  return picker;
}

}  // namespace util
