/*
 * Builds the picker's tree from the packaged JSON and fills its last element, the uploads folder,
 * from the web API. The constructor appends that folder after the built-in sounds, and the other
 * methods reach it through uploads(), so it must stay last. fetchUploaded sends a request, onList
 * adds the names from the reply and then dispatches COMPLETE. One client is listened to at a time.
 */
#include "assets/SoundList.hpp"

#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"

namespace assets {

using platform::Dynamic;
using platform::events::Listener;

SoundList::SoundList() : SoundList(platform::assets::Assets::getText(SOUND_LIST_ASSET)) {}

SoundList::SoundList(const std::optional<std::string>& text) {
  // A list from the start, so the push below works even when the text is missing or cannot be
  // used.
  soundsJson = Dynamic::list();
  // A missing or malformed file leaves only the uploads folder, so the picker still works.
  if (text) {
    std::string error;
    auto parsed = platform::dynamic::Json::parse(*text, &error);
    if (!parsed)
      TRACE(std::string("sound list is not JSON: ") + SOUND_LIST_ASSET + " (" + error + ")");
    else if (!parsed->isList())
      TRACE(std::string("sound list is not an array: ") + SOUND_LIST_ASSET);
    else
      soundsJson = *parsed;
  }
  // Pushed after the parsed list has replaced soundsJson; earlier, it would be lost with the old
  // value.
  soundsJson.push(Dynamic::record({{"uploaded", Dynamic::list()}}));
}

SoundList::~SoundList() { detachClient(); }

// Only the listeners go: restClient keeps its pointer, so the client survives a call made from
// inside its own dispatch.
void SoundList::detachClient() {
  if (!restClient) return;
  restClient->removeEventListener(server::RESTClientEvent::SUCCESS, Listener::method(this, &SoundList::onList));
  restClient->removeEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, &SoundList::onList));
}

// With three elements this reads index 2. The value returned shares its list with soundsJson,
// which is how a push by addUploaded or onList reaches the tree.
Dynamic SoundList::uploads() const { return soundsJson.at(soundsJson.length() - 1).field("uploaded"); }

void SoundList::fetchUploaded() {
  // The earlier client's reply, if still on its way, no longer reaches us.
  detachClient();
  restClient = std::make_shared<server::RESTClient>("asset_sound");
  restClient->addEventListener(server::RESTClientEvent::SUCCESS, Listener::method(this, &SoundList::onList));
  restClient->addEventListener(server::RESTClientEvent::FAILURE, Listener::method(this, &SoundList::onList));
  restClient->invoke("list_uploads");
}

void SoundList::onList(server::RESTClientEvent& event) {
  detachClient();
  if (!event.response.isNull()) {
    // A reply that is no object leaves this null, and asList then gives nothing to add.
    const Dynamic objects = event.response.isObject() ? event.response.field("objects") : Dynamic();
    if (const auto names = objects.asList()) {
      // Only names are uploads: anything else in the list would be shown and sent back as one.
      std::size_t skipped = 0;
      const Dynamic folder = uploads();
      for (const auto& name : *names) {
        if (name.isText())
          folder.push(name);
        else
          ++skipped;
      }
      if (skipped > 0) TRACE("sound list: " + std::to_string(skipped) + " uploads that are no names, skipped");
    } else if (event.get_type() == server::RESTClientEvent::SUCCESS) {
      TRACE("sound list: a reply without a list of uploads, none added");
    }
  } else {
    TRACE("ERROR - no response from sound list");
  }
  // Sent last and on failure too, so listeners find the folder already updated and are not left
  // waiting.
  dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::COMPLETE));
}

void SoundList::addUploaded(const std::string& name) { uploads().push(Dynamic(name)); }

void SoundList::deleteUploaded(const std::string& name) {
  if (const auto list = uploads().asList()) {
    const Dynamic wanted(name);
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (*it == wanted) {
        // The erase invalidates the iterator, so the loop must end here; a second upload of the
        // same name stays.
        list->erase(it);
        break;
      }
    }
  }
  TRACE("deleted '" + name + "' from sound list");
}

std::int32_t SoundList::uploadedCount() const { return static_cast<std::int32_t>(uploads().length()); }

void SoundList::dumpUploadedSounds() const {
  TRACE("=== DUMP UPLOADS ===");
  if (const auto list = uploads().asList())
    for (const auto& name : *list) TRACE(" -> " + name.toText());
}

}  // namespace assets
