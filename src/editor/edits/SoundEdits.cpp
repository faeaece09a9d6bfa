/*
 * Deletes an uploaded sound and keeps the request in a list shared across the file until it is
 * answered. Both handlers are wrapped, so success and failure alike take the request off the list.
 */
#include "editor/edits/SoundEdits.hpp"

#include <vector>

#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/RESTClientEvent.hpp"

namespace edits {

namespace {

// Each delete is kept until its own reply: the reply's handler runs, then its request goes.
Unanswered unansweredSoundDeletes;

const platform::system::ResetRegistration resetOfSoundDeletes{"edits::SoundEdits", [] { unansweredSoundDeletes.clear(); }};

}  // namespace

void deleteUploadedSound(const std::string& obj, ReplyHandler onSuccess, ReplyHandler onFailure) {
  auto request = Request::create(
      "asset_sound", 0, {"Error: Sound delete Failure!", "Unable to delete the sound"},
      unansweredSoundDeletes.releasing([onSuccess = std::move(onSuccess)](server::RESTClientEvent& reply) {
        TRACE("Sound deleted successfully");
        if (onSuccess) onSuccess(reply);
      }),
      unansweredSoundDeletes.releasing(std::move(onFailure)));
  // Comes before the send, which may already bring the reply: kept later, an answered delete would
  // stay counted as pending.
  unansweredSoundDeletes.keep(request);
  request->send("delete", platform::Dynamic::record({{"obj", obj}}));
}

std::size_t pendingSoundDeletes() { return unansweredSoundDeletes.size(); }

}  // namespace edits
