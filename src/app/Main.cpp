/*
 * Starts the application by taking a preloader through one full progress step and completion, then
 * replacing it with Main. The stage may be null: the same objects are made and the same events
 * sent, but nothing is put on display.
 */
#include "app/Main.hpp"

#include "app/Builder.hpp"
#include "app/Preloader.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/net/ProgressEvent.hpp"
#include "server/SerialClasses.hpp"

std::shared_ptr<Main> Main::launch(const std::shared_ptr<platform::display::Stage>& stage) {
  server::registerSerialClasses();  // before anything can make a serializer
  auto preloader = Preloader::create(stage);
  if (stage) stage->addChild(preloader);
  // The packaged libraries are read before the loop starts: all of them are in at once.
  preloader->dispatchEvent(std::make_shared<platform::net::ProgressEvent>(platform::net::ProgressEvent::PROGRESS,
                                                                           false, false, 1, 1));
  preloader->dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::COMPLETE));
  if (stage) stage->removeChild(preloader);

  auto main = std::make_shared<Main>();
  if (stage) stage->addChild(main);
  main->construct();
  return main;
}

void Main::construct() {
  set_name("mainApp");
  // The overlay is shared through the run state, so a second Main reuses the existing sprite, and
  // adding it moves it there.
  if (!overlay) {
    overlay = std::make_shared<platform::display::Sprite>();
    overlay->set_name("overlay");
  }
  addChild(Builder::create());
  addChild(overlay);
}
