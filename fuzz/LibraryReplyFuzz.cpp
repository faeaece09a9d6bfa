// The web API's list of a user's saved bundles: any bytes, read as JSON, go through the reply decoder and the
// load handler. Every decoded bundle must then be in the library under its id, beside the entries it had.
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "server/RESTClientEvent.hpp"

using logic::NodeGroupLibrary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet{fuzz::QuietTrace::Kept::no};
  const platform::Dynamic reply = platform::dynamic::Json::parse(fuzz::text(data, size)).value_or(platform::Dynamic());
  const auto entries = NodeGroupLibrary::decodeReply(reply);

  server::RESTClientEvent event(server::RESTClientEvent::SUCCESS, false, false, reply);
  NodeGroupLibrary::loadHandler(event);
  for (const auto& [id, entry] : entries) {
    // A later element with the same id replaces an earlier one, so only the id is certain to be there.
    if (id.empty() || !NodeGroupLibrary::jsonData(id)) std::abort();
    (void)entry.toString();
  }
  if (NodeGroupLibrary::length() > entries.size()) std::abort();
  NodeGroupLibrary::resetStatics();
  quiet.drop();
  return 0;
}
