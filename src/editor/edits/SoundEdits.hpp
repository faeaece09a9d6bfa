#pragma once
// The sound picker's request on "asset_sound": deleting one of the user's uploaded sounds. Each delete is kept
// until its own reply and then let go, so a second delete sent before the first is answered leaves the first's
// handlers in place.
#include <cstddef>
#include <string>

#include "editor/edits/Request.hpp"

namespace edits {

// "asset_sound" / "delete" with asset_sound[obj] = `obj` (the sound's name without its owner prefix). A success
// traces "Sound deleted successfully"; a failure traces "Error: Sound delete Failure!" and shows the connection
// alert before `onFailure` runs.
void deleteUploadedSound(const std::string& obj, ReplyHandler onSuccess, ReplyHandler onFailure);
// Deletes still waiting for their reply.
std::size_t pendingSoundDeletes();

}  // namespace edits
