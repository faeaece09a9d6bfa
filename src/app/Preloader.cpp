/*
 * Builds a preloader that listens to its own progress and complete events without drawing
 * anything. The listeners are attached in create, not in the constructor, so an object made
 * directly does not get these handlers.
 */
#include "app/Preloader.hpp"

#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/net/ProgressEvent.hpp"

using platform::events::Listener;

std::shared_ptr<Preloader> Preloader::create(const std::shared_ptr<platform::display::Stage>& stage) {
  auto preloader = std::make_shared<Preloader>();
  // Without a stage only the background change is skipped; the preloader is still made and wired.
  if (stage) stage->set_color(0);  // no colour: transparent
  preloader->addEventListener(platform::net::ProgressEvent::PROGRESS,
                              Listener::method(preloader.get(), &Preloader::this_onProgress));
  preloader->addEventListener(platform::events::Event::COMPLETE,
                              Listener::method(preloader.get(), &Preloader::this_onComplete));
  return preloader;
}

void Preloader::this_onProgress(platform::events::Event& event) {
  if (auto* progress = dynamic_cast<platform::net::ProgressEvent*>(&event)) {
    const double total = progress->get_bytesTotal();
    // A total of 0 gives 0 instead of a division; 50 of 200 bytes gives 0.25.
    [[maybe_unused]] const double fraction = total > 0 ? progress->get_bytesLoaded() / total : 0;
  }
}

void Preloader::this_onComplete(platform::events::Event&) {}
