#pragma once
// The world of the fuzz targets that run one: built with its windows once per process, as building it took
// most of an input's time and no input changes it.
#include <memory>

#include "game/World.hpp"
#include "platform/display/Shape.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"

namespace fuzz {

// The process's one world, taken back as the singleton after the resets of the last input: its frame
// listener joins the frame broadcast again (the resets emptied it) and what a game sets is put back.
inline std::shared_ptr<game::World> keptWorld() {
  // Never destroyed: the exit handlers would tear it down after statics it uses.
  static auto& kept = *new std::shared_ptr<game::World>();
  if (!kept) return kept = game::World::get_instance();
  game::World::_instance = kept;
  const auto think = platform::events::Listener::method(kept.get(), &game::World::think);
  kept->removeEventListener(platform::events::Event::ENTER_FRAME, think);
  kept->addEventListener(platform::events::Event::ENTER_FRAME, think);
  kept->paused = false;
  kept->initialLevelLoaded = false;
  kept->multiplayer = nullptr;
  kept->user = nullptr;
  kept->versionRestClient = nullptr;
  kept->returnWindowDelay = 0;
  kept->deltaTimeMS = kept->prevTimeSecs = 0;  // the clock starts again at 0
  kept->set_viewWidth(0);
  kept->set_viewHeight(0);
  kept->transition->get_graphics().clear();
  kept->transition->set_alpha(1);
  kept->transition->set_visible(true);
  return kept;
}

}  // namespace fuzz
