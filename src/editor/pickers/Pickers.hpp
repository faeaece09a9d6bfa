#pragma once
// The drop-down pickers that block settings panels lay out: the game's entity classes, the current level's
// entities of the class chosen in a class picker, and the bitmap fonts. Their items are plain names; the
// read-backs find the class or entity again by name. They read the running world, so they live with the
// editor; the font names and the pointer toggle a running game reaches stay in util::UI.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace com::corvix::components {
class ComboBox;
}
namespace platform::display {
class DisplayObjectContainer;
}

namespace util {

class Pickers {
 public:
  using Picker = std::shared_ptr<com::corvix::components::ComboBox>;

  static constexpr const char* ANY_TYPE = "Any Type";
  static constexpr const char* SELECT_TYPE = "Select Type";
  static constexpr const char* SELECT_OBJECT = "Select Object";
  static constexpr const char* SELECT_FONT = "Select Font";
  static constexpr const char* NO_NAME = "no name";
  static constexpr int FONT_PICKER_WIDTH = 190;
  static constexpr int FONT_PICKER_HEIGHT = 32;

  // The library's classes (foreground, then interface and background unless `physicalOnly`), or with
  // `placedOnly` the classes placed in the current level; `physicalOnly` keeps classes that move, collide or
  // are solid. Preselects `classId` when 0 or more, else the class of the level's entity `entityId`. The label
  // "Any Type" also heads the list.
  static Picker buildEntityClassPicker(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                       std::int32_t entityId = -1, std::int32_t classId = -1,
                                       const std::string& label = SELECT_TYPE, bool placedOnly = false,
                                       bool physicalOnly = false);
  // The chosen class's id; 0 for nothing chosen, "Any Type" or a name no class has.
  static std::int32_t extractSelectedClassId(const com::corvix::components::ComboBox& picker);

  // The level's entities of the class picker's class, beside it; disabled until something is chosen or
  // preselected. It fills itself again whenever the class picker's choice changes.
  static Picker buildEntityPicker(bool allowAny, const Picker& classPicker, std::int32_t entityId);
  // Appends "Any Object" (with `allowAny`) and the level's entities of the chosen class by name, case aside.
  static void populateEntityPicker(bool allowAny, const com::corvix::components::ComboBox& classPicker,
                                   com::corvix::components::ComboBox& entityPicker, std::int32_t entityId = -1);
  // The id of the first entity of the level named as chosen (of `classId` when 1 or more); 0 for none.
  static std::int32_t extractSelectedEntityId(const com::corvix::components::ComboBox& picker, std::int32_t classId = 0);

  // Every font, pixel fonts first, each list backwards; `selectedFont` chosen when given.
  static Picker buildFontPicker(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                const std::optional<std::string>& selectedFont = std::nullopt);

  Pickers() = delete;
};

}  // namespace util
