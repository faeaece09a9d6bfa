/*
 * Turns each get, set or delete of a variable into one JSON POST and hands the reply on as an
 * event. The three calls differ only in action and value and meet in invoke, which builds the body
 * and starts the loader. When the reply is in, responseHandler reads its text from that same
 * loader and dispatches SUCCESS or FAILURE. Once cleanup has dropped the loader, invoke sends
 * nothing.
 */
#include "server/CloudVarsClient.hpp"

#include "base/RunState.hpp"
#include "game/World.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/net/Redact.hpp"
#include "platform/net/URLLoader.hpp"
#include "platform/net/URLRequest.hpp"
#include "platform/net/URLRequestMethod.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

namespace server {

using platform::Dynamic;
using platform::events::Event;
namespace net = platform::net;

namespace {
constexpr const char* kCloudVarsUrl = "https://cloudvars.zembrix.com/vars";
}  // namespace
std::string CloudVarsClient::CLOUD_VARS_URL = kCloudVarsUrl;

namespace {
// Puts the default address back on a reset, so one that was pointed elsewhere does not carry over.
const platform::system::ResetRegistration resetOfCloudVarsClient{
    "server::CloudVarsClient", [] { CloudVarsClient::CLOUD_VARS_URL = kCloudVarsUrl; }};
}  // namespace

CloudVarsClient::CloudVarsClient() : WebClient("CloudVarsClient") { TRACE("new CloudVarsClient"); }

void CloudVarsClient::getCloudVar(const std::string& key) { invoke(ACTIONS_GET, key, Dynamic()); }
void CloudVarsClient::setCloudVar(const std::string& key, const Dynamic& value) { invoke(ACTIONS_SET, key, value); }
void CloudVarsClient::deleteCloudVar(const std::string& key) { invoke(ACTIONS_DEL, key, Dynamic()); }

// Get and delete pass a null value, yet the member is still written: a get of "score" without a
// world has uid 0, val null and action "get".
std::string CloudVarsClient::requestBody(const std::string& action, const std::string& key, const Dynamic& value) {
  // No world yet means no game loaded: author 0, as a new world would say.
  const auto& world = game::World::_instance;
  // Built field by field: the service reads the members in this order.
  Dynamic body = Dynamic::object();
  body.setField("gid", RunState::gameId);
  body.setField("key", key);
  body.setField("uid", world ? world->authorId : 0);
  body.setField("val", value);
  body.setField("action", action);
  return platform::dynamic::Json::stringify(body);
}

void CloudVarsClient::invoke(const std::string& action, const std::string& key, const Dynamic& value) {
  TRACE("CloudVarsClient invoke:" + action);
  if (!loader) {
    TRACE("ERROR - CloudVarsClient invoked after cleanup; nothing is sent");
    return;
  }
  const std::string json = requestBody(action, key, value);
  net::URLRequest request(CLOUD_VARS_URL);
  request.method = net::URLRequestMethod::POST;
  request.data = json;
  request.contentType = "application/json";
  loader->load(request);
  // The log receives the body through redactText, not the raw json that was posted.
  TRACE("CloudVars data:" + net::redactText(json));
  TRACE("loading request:" + request.toString());
}

void CloudVarsClient::cleanup() { dropLoader(); }

void CloudVarsClient::responseHandler(Event&) {
  // A listener may let go of the last owner during the dispatch; this reference keeps the client
  // alive until the handler returns. If no shared_ptr owns the client, lock gives null instead of
  // throwing.
  const auto keep = weak_from_this().lock();
  TRACE("got cloud vars response");
  std::string result;
  if (loader && loader->hasData()) {
    result = loader->dataText();
    if (verbose) TRACE("response:" + net::redactText(result));
  } else {
    TRACE("Error: loader.data is NULL, sry :()");
  }
  // The reply reaches the caller as text, so it has to be text.
  if (!platform::system::Utf8::validate(result)) {
    // Only the size is logged, since the bytes are not valid text.
    TRACE("Error: [CloudVarsClient.responseHandler] Could not handle response from server:[" +
          std::to_string(result.size()) + " bytes]");
    TRACE("the reply is not UTF-8 text");
    dispatchResult(RESTClientEvent::FAILURE, Dynamic::record({{"msg", "Bad JSON from REST service"}}));
    return;
  }
  TRACE("[CloudVarsClient.responseHandler] SUCCESS");
  dispatchResult(RESTClientEvent::SUCCESS, Dynamic(std::move(result)));
}

// An absent body becomes null, so a listener can tell it from a body that is present but empty.
Dynamic CloudVarsClient::errorReply(const std::optional<std::string>& body) const {
  return body ? Dynamic(*body) : Dynamic();
}

}  // namespace server
