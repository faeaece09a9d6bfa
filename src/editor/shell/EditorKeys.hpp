#pragma once
// The session's key holder by name, for the windows that take the keys: assigning `down` or `up` sets the
// session's, testing one asks whether it is held, calling one hands the event to its holder.
#include <functional>
#include <utility>

#include "editor/shell/EditorSession.hpp"

namespace ui {

// One of the session's two key holders; it keeps nothing of its own.
class EditorKeySlot {
 public:
  using Handler = std::function<void(platform::events::KeyboardEvent&)>;

  explicit constexpr EditorKeySlot(Handler EditorSession::Keys::*held) : held_(held) {}
  const EditorKeySlot& operator=(Handler handler) const {
    held() = std::move(handler);
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(held()); }
  void operator()(platform::events::KeyboardEvent& event) const {
    if (const auto& handler = held()) handler(event);
  }

 private:
  Handler& held() const { return EditorSession::current()->keys.*held_; }
  Handler EditorSession::Keys::*held_;
};

struct EditorKeys {
  using Handler = EditorKeySlot::Handler;
  static constexpr EditorKeySlot down{&EditorSession::Keys::down};
  static constexpr EditorKeySlot up{&EditorSession::Keys::up};
};

}  // namespace ui
