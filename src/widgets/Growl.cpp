/*
 * Runs a banner that is built once and then driven by its owner: setting a message shows or hides
 * it, and flashing plays a sound and animates the panel's face. The face is hidden from the start
 * and again after each flash, while label and icon are separate children. The icon comes from the
 * network or, in a bundled run, from packaged assets; a failure is only traced.
 */
#include "widgets/Growl.hpp"

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Listener.hpp"
#include "platform/net/IOErrorEvent.hpp"
#include "platform/net/Loader.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/ToolTip.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui {

std::shared_ptr<Growl> Growl::create() {
  // Made without a parent, so the owner has to add it to the display list.
  auto growl = com::corvix::components::makeWidget<Growl>(nullptr, 0, 0);
  growl->build();
  return growl;
}

Growl::Growl() : HUDWindow("notification", COLOR) { set_name("notification"); }

void Growl::build() {
  label = com::corvix::components::Label::create(std::static_pointer_cast<DisplayObjectContainer>(shared_from_this()), 0,
                                                 0, "");
  set_width(WIDTH);
  set_height(HEIGHT);
  hideBg();
  ToolTip::addTip(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()), TIP, TipPos::Top);

  icon = std::make_shared<platform::net::Loader>();
  addChild(icon);
  loadIcon();
  icon->set_x(7);
  icon->set_y(9);
  icon->set_alpha(0.8);
}

void Growl::loadIcon() {
  // Before the configuration is read (a world made on its own) there is no asset base to load from.
  if (!util::Config::isLoaded()) return;
  // With no asset base configured, the url is just the icon's own path.
  const std::string url = util::Config::getKey(util::Config::ASSETS).value_or("") + LOCK_ICON;
  // Registered before either load starts, so an early failure is heard too. The url is captured by
  // value because the listener outlives this call.
  icon->get_contentLoaderInfo()->addEventListener(
      platform::net::IOErrorEvent::IO_ERROR,
      platform::events::Listener([url](platform::events::Event&) { TRACE("lock icon did not load: " + url); }));
  if (!RunState::bundled) {
    icon->load(platform::net::URLRequest(url));
    return;
  }
  // A packaged game takes its pictures from the asset library, never from the network.
  if (auto bytes = platform::assets::Assets::getBytes(util::AssetLoader::packagedId(url))) {
    icon->loadBytes(*bytes);
  } else {
    TRACE("lock icon not packaged: " + url);
  }
}

// Null while the panel or its sliced face does not exist; callers have to check.
std::shared_ptr<platform::display::DisplayObject> Growl::body() const {
  return _panel && _panel->slicedRect ? _panel->slicedRect->tilemap : nullptr;
}

std::string Growl::set_msg(const std::string& value) {
  set_visible(!value.empty());
  label->set_text(value);
  // Drawn at once so that the height read below belongs to the new text.
  label->drawNow();
  label->set_x(22);
  // Centres the label, then lifts it by half the title bar. With a height of 50, a label 16 high
  // and a title bar of 20, y is 25 - 8 - 10 = 7.
  label->set_y(get_height() / 2 - label->get_height() / 2 - titleBarH / 2.0);
  return value;
}

void Growl::flash() {
  // Calling an empty std::function would throw. The sound comes before the face check, so it plays
  // even when there is nothing to animate.
  if (previewSound) {
    previewSound(NO_PERM_ALERT);
  } else {
    TRACE("no sound library for the alert sound");
  }
  auto face = body();
  if (!face) return;
  // A weak reference, so the running tween does not keep a removed banner alive.
  auto weakSelf = std::weak_ptr<Growl>(std::static_pointer_cast<Growl>(shared_from_this()));
  platform::tween::Tween::to(face, 0.1, {{"alpha", 0.7}})
      .repeat(3)
      .autoVisible(true)
      .onComplete([weakSelf] {
        if (auto self = weakSelf.lock()) self->hideBg();
      });
}

void Growl::hideBg() {
  if (auto face = body()) face->set_visible(false);
}

}  // namespace ui
