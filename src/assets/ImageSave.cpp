// Saving an image to the web API and checking its version.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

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

// A version as a reply gives it: a number, or a text that reads as one, cut to its whole part. None for
// anything else (an object, an empty reply, a word) and for a number no version can be (1e99 would wrap
// into some small version and pass for the one held).
std::optional<std::int32_t> versionOf(const Dynamic& value) {
  if (!value.isNumber() && !value.isText()) return std::nullopt;
  const double n = std::trunc(value.toNumber());
  if (!std::isfinite(n) || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(n);
}

// A reply as a trace line shows it: cut, since a reply may be of any size.
std::string replyText(const Dynamic& value) {
  constexpr std::size_t kShown = 200;
  std::string text = platform::dynamic::Json::stringify(value);
  if (text.size() > kShown) text = text.substr(0, kShown) + "...";
  return text;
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
  // A failed check, or a reply that is no version, counts as version 0: the sprite is taken for stale, so
  // nothing is saved over a newer copy unasked.
  std::int32_t n = 0;
  checkedVersion.reset();
  if (event.get_type() == RESTClientEvent::FAILURE) {
    TRACE("ERROR: sprite version check failed for " + num::intToString(entityClassId) + ", taken as version 0");
  } else if (const auto v = versionOf(event.response)) {
    n = *v;
    checkedVersion = n;
  } else {
    TRACE("ERROR: sprite version reply is no version: " + replyText(event.response) + ", taken as version 0");
  }
  TRACE("Sprite version check complete. old: " + num::intToString(version) + " new:" + num::intToString(n));
  // A listener may start the next check: only this one's client goes. The client sending this event holds
  // itself until its dispatch ends.
  const auto client = versionRestClient;
  dispatchEvent(std::make_shared<events::VersionCheckEvent>(version != n));
  if (client) client->cleanup();
  if (versionRestClient == client) versionRestClient.reset();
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
  pendingSaves_.push_back({client, saves_});
  return client;
}

std::uint32_t Image::saveOf(const platform::events::Event& event) const {
  const auto target = event.get_target();
  for (const auto& pending : pendingSaves_)
    if (pending.client == target) return pending.save;
  return saves_;
}

void Image::dropPendingSave(const platform::events::Event& event) {
  const auto target = event.get_target();
  std::erase_if(pendingSaves_, [&](const auto& pending) { return pending.client == target; });
}

void Image::save() {
  if (!core::Perms::get_canSave()) {
    TRACE("no permission to update images, skipping...");
    return;
  }
  ++saves_;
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
  auto png = picture ? picture->encode(picture->get_rect()) : platform::system::Bytes{};
  if (png.empty()) {
    // An empty upload would replace the stored picture with none.
    TRACE("ERROR: sprite " + num::intToString(entityClassId) + " has no picture to save; the stored one stays");
    return;
  }
  auto client = saveClient();
  const auto world = game::World::get_instance();
  client->invoke("update_png", Dynamic::record({{"game_id", Dynamic(world->id)}}),
                 server::PostData::fromBytes(std::move(png)));
  // `dirty` is left as the records step set it: records that could not be sent (no class id yet,
  // or a failed request) stay dirty until a later save stores them.
}

void Image::saveHandler(RESTClientEvent& event) {
  const Dynamic v = event.response.isObject() ? event.response.field("version") : Dynamic();
  if (!v.isNull()) {
    const std::uint32_t save = saveOf(event);
    if (const auto n = versionOf(v); !n) {
      TRACE("ERROR: sprite save reply names no version: " + replyText(v) + ", keeping " + num::intToString(version));
    } else if (save < versionSave_ || (save == versionSave_ && *n < version)) {
      // The records and the picture go by two requests whose replies come in either order, and a slow reply
      // of an earlier save may come after a later one's: the latest save's highest version is the server's.
      TRACE("older sprite version reply " + num::intToString(*n) + " ignored, keeping " + num::intToString(version));
    } else {
      version = *n;
      versionSave_ = save;
      TRACE("New sprite version:" + num::intToString(version));
    }
  }
  dispatchEvent(event.clone());
  dropPendingSave(event);
}

void Image::saveFailure(RESTClientEvent& event) {
  // The edited picture stays in this image: the next save (every close of the editor) sends it again.
  const auto client = std::dynamic_pointer_cast<RESTClient>(event.get_target());
  TRACE("ERROR: sprite " + num::intToString(entityClassId) + " not saved: " +
        (client ? client->failureReason(event.response) : std::string("the request failed")));
  ui::ConnectionAlert::create("Unable to save sprite!");
  dispatchEvent(event.clone());
  dropPendingSave(event);
}

}  // namespace assets
