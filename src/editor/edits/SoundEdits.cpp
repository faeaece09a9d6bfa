#include "editor/edits/SoundEdits.hpp"

#include <vector>

#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"

namespace edits {

namespace {

std::vector<std::shared_ptr<Request>> unansweredSoundDeletes;

const platform::system::ResetRegistration resetOfSoundDeletes{"edits::SoundEdits", [] {
  const auto pending = std::move(unansweredSoundDeletes);
  unansweredSoundDeletes.clear();
}};

// The reply's own request goes once its handler has run; the others keep waiting.
ReplyHandler thenReleaseSoundDelete(ReplyHandler handler) {
  return [handler = std::move(handler)](server::RESTClientEvent& reply) {
    if (handler) handler(reply);
    std::erase_if(unansweredSoundDeletes, [&reply](const auto& request) { return request->owns(reply); });
  };
}

}  // namespace

void deleteUploadedSound(const std::string& obj, ReplyHandler onSuccess, ReplyHandler onFailure) {
  auto request = Request::create(
      "asset_sound", 0, {"Error: Sound delete Failure!", "Unable to delete the sound"},
      thenReleaseSoundDelete([onSuccess = std::move(onSuccess)](server::RESTClientEvent& reply) {
        TRACE("Sound deleted successfully");
        if (onSuccess) onSuccess(reply);
      }),
      thenReleaseSoundDelete(std::move(onFailure)));
  unansweredSoundDeletes.push_back(request);
  request->send("delete", platform::Dynamic::record({{"obj", obj}}));
}

std::size_t pendingSoundDeletes() { return unansweredSoundDeletes.size(); }

}  // namespace edits
