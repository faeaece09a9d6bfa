// A program whose static object, made before main, still uses the platform's pools as it is destroyed at exit:
// it dispatches a bubbling event, traces, lets values go and collects cycles, sets and clears a timer, tweens and stops,
// asks for the fonts and the assets, and drops a loader with a transfer in flight. main() uses each first, so
// that every pool is made after the static and, held the ordinary way, would be destroyed before it. Run under
// the sanitizers, it ends cleanly only when every pool outlives its users.
#include <string>
#include <memory>

#include "platform/assets/Assets.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/net/URLLoader.hpp"
#include "platform/net/URLRequest.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/Font.hpp"
#include "platform/tween/Tween.hpp"

namespace {

namespace display = platform::display;
namespace events = platform::events;

int heard = 0;

void usePools(const char* when) {
  auto parent = std::make_shared<display::Sprite>();
  auto child = std::make_shared<display::Sprite>();
  parent->addChild(child);
  parent->addEventListener("ping", events::Listener([](events::Event&) { ++heard; }));
  child->dispatchEvent(std::make_shared<events::Event>("ping", true));

  {
    platform::Dynamic list = platform::Dynamic::list();
    list.asList()->push_back(list);  // a cycle, left for the collector
  }
  platform::dynamic::collectCycles();

  const auto id = platform::app::setTimeout([] {}, 1000);
  platform::app::clearTimeout(id);

  platform::tween::Tween::to(child, 1.0, {{"x", 10}});
  platform::tween::Tween::stop(child);

  (void)platform::text::Font::enumerateFonts(false);
  (void)platform::assets::Assets::isInitialized();

  // Nothing listens on the discard port of this machine: the transfer is in flight or failing when dropped.
  auto loader = std::make_shared<platform::net::URLLoader>();
  loader->load(platform::net::URLRequest("http://127.0.0.1:9/"));
  loader.reset();
  TRACE(std::string("pools used ") + when);
}

struct UsesPoolsAtExit {
  ~UsesPoolsAtExit() { usePools("at exit"); }
};
UsesPoolsAtExit atExit;

}  // namespace

int main() {
  usePools("in main");
  return heard == 1 ? 0 : 1;
}
