#pragma once
// The editor window that holds the keys now (the tool bar, or the behaviour window while it is open) takes
// each key event before the key router goes on; the editor's key port hands the events here. One holder at a
// time: the last to take them has them.
#include <functional>

#include "platform/system/Resets.hpp"

namespace platform::events {
class KeyboardEvent;
}

namespace ui {

struct EditorKeys {
  using Handler = std::function<void(platform::events::KeyboardEvent&)>;
  inline static Handler down;
  inline static Handler up;
};

inline const platform::system::ResetRegistration resetOfEditorKeys{"ui::EditorKeys", [] {
                                                                     EditorKeys::down = nullptr;
                                                                     EditorKeys::up = nullptr;
                                                                   }};

}  // namespace ui
