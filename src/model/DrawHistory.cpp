#include "model/DrawHistory.hpp"

#include "editor/sprite/SpriteEdit.hpp"
#include "platform/system/Resets.hpp"

namespace model {

std::int32_t DrawHistory::MAX_HISTORY = 16;

namespace {
const platform::system::ResetRegistration resetOfDrawHistory{"model::DrawHistory",
                                                            [] { DrawHistory::MAX_HISTORY = 16; }};
}  // namespace

DrawHistory::DrawHistory(const std::shared_ptr<ui::imageeditor::v2::SpriteEdit>& editor_) : editor(editor_) {}

void DrawHistory::addUpdate(DrawHistoryEntry) {}
std::string DrawHistory::undo() { return "No Undo Available"; }
std::string DrawHistory::redo() { return "No Redo available"; }
bool DrawHistory::canUndo() const { return false; }
bool DrawHistory::canRedo() const { return false; }
double DrawHistory::memUsed() const { return 0; }
std::string DrawHistory::evalStateUpdate(const DrawHistoryEntry&) { return ""; }
void DrawHistory::checkAnimation(const DrawHistoryEntry&) {}
void DrawHistory::checkSizes(const std::shared_ptr<platform::display::BitmapData>&) {}
void DrawHistory::deleteAnimHistory(const std::shared_ptr<assets::Animation>&) {}
void DrawHistory::deleteFrameHistory(const std::shared_ptr<assets::Animation>&) {}
void DrawHistory::dumpHistory() const {}
void DrawHistory::cleanup() {}

}  // namespace model
