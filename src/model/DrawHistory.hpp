#pragma once
// The sprite editor's undo and redo: each entry is a whole copy of the canvas picture with the animation and
// frame it belongs to, newest first. Bounded by a memory figure on the current canvas size and by a count.
// Stepping restores the pixels and, when the entry belongs elsewhere, the strip's animation and frame and the
// tile size.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.hpp"

namespace assets {
class Animation;
}
namespace platform::display {
class BitmapData;
}
namespace ui::imageeditor::v2 {
class SpriteEdit;
}

namespace model {

enum class DrawStateCommand { drawData };

struct DrawHistoryEntry {
  DrawStateCommand command = DrawStateCommand::drawData;
  // The current frame of `anim`, -1 without one.
  std::int32_t frame = -1;
  std::shared_ptr<assets::Animation> anim;
  // Taken at the push and never changed afterwards.
  std::shared_ptr<platform::display::BitmapData> data;
};

class DrawHistory : public platform::events::EventDispatcher {
 public:
  static constexpr std::int32_t MAX_MB = 256;
  // Readable and writable by name; nothing changes it.
  static std::int32_t MAX_HISTORY;
  static constexpr const char* CHANGE = "change";

  explicit DrawHistory(const std::shared_ptr<ui::imageeditor::v2::SpriteEdit>& editor);

  void addUpdate(DrawHistoryEntry entry);
  // "No Undo Available" when no step was possible, else empty.
  std::string undo();
  // "No Redo available" when no step was possible, else empty.
  std::string redo();
  bool canUndo() const;
  bool canRedo() const;
  double memUsed() const;
  std::string evalStateUpdate(const DrawHistoryEntry& entry);
  // True when the strip (if any) now shows the entry's animation and frame, so its picture may be written back.
  bool checkAnimation(const DrawHistoryEntry& entry);
  void checkSizes(const std::shared_ptr<platform::display::BitmapData>& data);
  void deleteAnimHistory(const std::shared_ptr<assets::Animation>& animation);
  // Drops the entries of the animation's current frame; the entries of its later frames move down one.
  void deleteFrameHistory(const std::shared_ptr<assets::Animation>& animation);
  // A frame moved from `from` to `to` (beyond the last frame: last): its entries follow it and the frames
  // between shift by one, so every entry keeps naming the picture it holds.
  void moveFrameHistory(const std::shared_ptr<assets::Animation>& animation, std::int32_t from, std::int32_t to);
  void dumpHistory() const;
  void cleanup();

  // Index 0 is the newest.
  std::vector<DrawHistoryEntry> history;
  std::int32_t histIdx = 0;
  std::weak_ptr<ui::imageeditor::v2::SpriteEdit> editor;

 private:
  // Drops the entries `drop` picks; the position keeps to the entry shown, or the next older one kept.
  void removeEntries(const std::function<bool(const DrawHistoryEntry&)>& drop);
};

}  // namespace model
