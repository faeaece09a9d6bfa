#pragma once
// The tree of sounds the editor's sound picker offers: the built-in sounds of "assets/soundlist.json"
// and, as the last element, the folder "uploaded" with the user's uploads from the web API.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/events/EventDispatcher.hpp"

namespace server {
class RESTClient;
class RESTClientEvent;
}  // namespace server

namespace assets {

class SoundList : public platform::events::EventDispatcher {
 public:
  static constexpr std::int32_t BONUS_MUSIC_ID = 2;
  static constexpr const char* SOUND_LIST_ASSET = "assets/soundlist.json";

  SoundList();
  // The same from the file's text as that reads it (none: missing or unreadable).
  explicit SoundList(const std::optional<std::string>& text);
  ~SoundList() override;

  // Asks the web API for the user's uploads; "complete" follows every reply.
  void fetchUploaded();
  void onList(server::RESTClientEvent& event);
  // Appends an upload's name (a new upload, or one whose delete failed).
  void addUploaded(const std::string& name);
  // Removes the first upload of that name.
  void deleteUploaded(const std::string& name);
  std::int32_t uploadedCount() const;
  void dumpUploadedSounds() const;

  // Texts (sound keys) and objects (folders); the last element is {"uploaded": [...]}.
  platform::Dynamic soundsJson;
  std::shared_ptr<server::RESTClient> restClient;

 private:
  platform::Dynamic uploads() const;
  void detachClient();
};

}  // namespace assets
