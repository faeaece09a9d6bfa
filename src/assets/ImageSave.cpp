// Saving an image to the web API and checking its version.
#include <cmath>

#include "assets/Animation.hpp"
#include "assets/Image.hpp"
#include "assets/SpriteSheet.hpp"
#include "base/events/VersionCheckEvent.hpp"
#include "core/Perms.hpp"
#include "game/World.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"
#include "widgets/ConnectionAlert.hpp"

namespace assets {

namespace num = platform::system::num;
using platform::Dynamic;
using platform::events::Listener;
using server::RESTClient;
using server::RESTClientEvent;

namespace {

constexpr const char* kController = "asset_image";

// A reply taken as a number; anything that is not one counts as 0.
std::int32_t replyNumber(const Dynamic& value) {
  double n = 0;
  if (value.isNumber()) {
    n = value.toNumber();
  } else if (value.isText()) {
    n = value.toNumber();
  }
  return std::isfinite(n) ? num::toInt(n) : 0;
}

}  // namespace

void Image::checkVersion() {
  TRACE("Checking sprite " + num::intToString(entityClassId) + " to see if version is stale:" +
        num::intToString(version));
  if (versionRestClient) versionRestClient->cleanup();
  versionRestClient = std::make_shared<RESTClient>(kController, entityClassId);
  versionRestClient->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &Image::onVersionCheck));
  versionRestClient->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &Image::onVersionCheck));
  // Keep the client alive through a reply that arrives inside invoke.
  auto client = versionRestClient;
  client->invoke("version");
}

void Image::onVersionCheck(RESTClientEvent& event) {
  const std::int32_t n = event.get_type() == RESTClientEvent::FAILURE ? 0 : replyNumber(event.response);
  TRACE("Sprite version check complete. old: " + num::intToString(version) + " new:" + num::intToString(n));
  dispatchEvent(std::make_shared<events::VersionCheckEvent>(version != n));
  if (versionRestClient) {
    // The client sending this event holds itself until its dispatch ends.
    versionRestClient->cleanup();
    versionRestClient.reset();
  }
}

std::string Image::animationRecords() const {
  Dynamic list = Dynamic::list();
  if (animations) {
    for (const auto& [name, animation] : *animations) {
      if (!animation) continue;
      Dynamic offsets = Dynamic::list();
      for (const auto& o : animation->data->frameOffsets) {
        Dynamic cell = Dynamic::object();
        cell.setField("x", Dynamic(o.x));
        cell.setField("y", Dynamic(o.y));
        offsets.push(cell);
      }
      Dynamic record = Dynamic::object();
      record.setField("delay", Dynamic(animation->data->delay));
      record.setField("offsets", offsets);
      record.setField("name", Dynamic(animation->get_name()));
      list.push(record);
    }
  }
  Dynamic top = Dynamic::object();
  top.setField("animations", list);
  return platform::dynamic::Json::stringify(top);
}

std::shared_ptr<RESTClient> Image::saveClient() {
  auto client = std::make_shared<RESTClient>(kController, entityClassId);
  client->addEventListener(RESTClientEvent::FAILURE, Listener::method(this, &Image::saveFailure));
  client->addEventListener(RESTClientEvent::SUCCESS, Listener::method(this, &Image::saveHandler));
  pendingSaves_.push_back(client);
  return client;
}

void Image::dropPendingSave(const platform::events::Event& event) {
  const auto target = event.get_target();
  std::erase_if(pendingSaves_, [&](const auto& c) { return c == target; });
}

void Image::save() {
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to update images, skipping...");
    return;
  }
  const bool hasRecords = animations && !animations->empty();
  if (hasRecords || animDeleted) {
    if (entityClassId < 1) {
      TRACE("[ERROR] unable to save animations yet - no entity class id. mark dirty");
      dirty = true;
    } else {
      auto client = saveClient();
      // A failed records request leaves them dirty for the next save.
      std::weak_ptr<Image> weak = self();
      client->addEventListener(RESTClientEvent::FAILURE, Listener([weak](platform::events::Event&) {
                                 if (auto image = weak.lock()) image->dirty = true;
                               }));
      dirty = false;  // set again should this request fail
      const std::string text = animationRecords();
      TRACE("save animation data:" + text + "for entityClassId:" + num::intToString(entityClassId));
      platform::net::URLVariables vars;
      vars.set("asset_image", text);
      client->invoke("update_data", Dynamic(), server::PostData::fromUrlVars(std::move(vars)));
    }
  } else {
    TRACE("no animation data to save");
    dirty = false;
  }

  std::shared_ptr<platform::display::BitmapData> picture;
  if (_spriteSheet) {
    picture = _spriteSheet->get_bitmapData();
    TRACE("save PNG spriteSheet w:" + num::intToString(picture ? picture->get_width() : 0));
  } else {
    picture = get_bitmapData();
    TRACE("save PNG bitmapData w:" + num::intToString(picture ? picture->get_width() : 0));
  }
  auto client = saveClient();
  auto png = picture ? picture->encode(picture->get_rect()) : platform::system::Bytes{};
  const auto world = game::World::get_instance();
  client->invoke("update_png", Dynamic::record({{"game_id", Dynamic(world->id)}}),
                 server::PostData::fromBytes(std::move(png)));
  // `dirty` is left as the records step set it: records that could not be sent (no class id yet,
  // or a failed request) stay dirty until a later save stores them.
}

void Image::saveHandler(RESTClientEvent& event) {
  const Dynamic v = event.response.isObject() ? event.response.field("version") : Dynamic();
  if (!v.isNull()) {
    version = replyNumber(v);
    TRACE("New sprite version:" + num::intToString(version));
  }
  dispatchEvent(event.clone());
  dropPendingSave(event);
}

void Image::saveFailure(RESTClientEvent& event) {
  ui::ConnectionAlert::create("Unable to save sprite!");
  dispatchEvent(event.clone());
  dropPendingSave(event);
}

}  // namespace assets
