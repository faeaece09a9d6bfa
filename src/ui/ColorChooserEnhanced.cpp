/*
 * Defines the shared last colour, starting at opaque white, and registers a reset that restores
 * that value.
 */
#include "ui/ColorChooserEnhanced.hpp"

#include "platform/system/Resets.hpp"

namespace ui {

std::uint32_t ColorChooserEnhanced::lastColor = 0xFFFFFFFF;

namespace {
const platform::system::ResetRegistration resetOfLastColor{"ui::ColorChooserEnhanced",
                                                           [] { ColorChooserEnhanced::lastColor = 0xFFFFFFFF; }};
}  // namespace

}  // namespace ui
