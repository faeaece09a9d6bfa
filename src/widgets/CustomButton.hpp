#pragma once
// The plain text button of the editor's windows: a push button on the theme's button slices unless given
// others, carrying a free value for its owner.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "widgets/components/PushButton.hpp"

namespace ui {

class CustomButton : public com::corvix::components::PushButton {
 public:
  static std::shared_ptr<CustomButton> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                              double xpos = 0, double ypos = 0, const std::string& label = "",
                                              const platform::events::Listener& onClick = {},
                                              std::int32_t width = 100, std::int32_t height = 20,
                                              std::shared_ptr<com::corvix::components::NineSlice> slices = nullptr);
  CustomButton(const std::string& label, std::int32_t width, std::int32_t height,
               std::shared_ptr<com::corvix::components::NineSlice> slices);  // use create()

  platform::Dynamic userData;
};

}  // namespace ui
