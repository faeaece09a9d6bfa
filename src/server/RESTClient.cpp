#include "server/RESTClient.hpp"

#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Config.hpp"
#include "base/RunState.hpp"
#include "game/World.hpp"
#include "model/User.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/net/Redact.hpp"
#include "platform/net/URLLoader.hpp"
#include "platform/net/URLRequest.hpp"
#include "platform/net/URLRequestMethod.hpp"
#include "platform/system/Hash.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace server {

using platform::Dynamic;
using platform::dynamic::Json;
using platform::events::Event;
namespace net = platform::net;

namespace {

const char* const kBadJson = "Bad JSON from REST service";

std::string orNull(const std::optional<std::string>& text) { return text ? *text : std::string("null"); }

// A packaged answer that is missing is asked of the network once in a run: asks made while that request is
// in flight wait for its result, and once it has failed every later ask gets the same failure at once.
// A success is not kept (replies are answered afresh each time), so the address may be asked again later.
struct Miss {
  std::weak_ptr<RESTClient> asker;  // whose request is in flight
  std::vector<std::weak_ptr<RESTClient>> waiting;
  bool failed = false;
  // The failure as text: each later ask gets a reply of its own to read or change, and nothing of a value's
  // is held for the run.
  std::string replyJson;
  std::string parseProblem;
};

// Never destroyed: a client held by a static may still ask or hand over its request at exit.
std::unordered_map<std::string, Miss>& misses() {
  static auto& table = *new std::unordered_map<std::string, Miss>();
  return table;
}

const platform::system::ResetRegistration resetOfMisses{"server::RESTClient misses", [] { misses().clear(); }};

}  // namespace

RESTClient::RESTClient(std::string controllerName, std::int32_t recordId)
    : WebClient("RESTClient"), controller(std::move(controllerName)), id(recordId) {
  TRACE("new RESTClient: " + controller + "/" + std::to_string(id));
}

RESTClient::~RESTClient() { handOverMiss(); }

std::string RESTClient::urlEncode(std::string_view text) {
  static constexpr std::string_view kReserved = "\"#$%&+,/:;<=>?@[\\]^`{|}~";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E || kReserved.find(c) != std::string_view::npos) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string RESTClient::answerFileName(std::string_view url) {
  return "assets/" + platform::system::md5Hex(url) + ".json";
}

std::string RESTClient::source(const std::string& action) const {
  const std::string url = URL(action);
  return RunState::bundled && !alwaysOnline ? answerFileName(url) : net::redactUrl(url);
}

std::optional<std::uintmax_t> RESTClient::packagedAnswerSize(const std::string& controller, std::int32_t id,
                                                             const std::string& action, const Dynamic& params) {
  if (!RunState::bundled) return std::nullopt;
  const std::string file = answerFileName(buildUrl(controller, id, params, action));
  if (!platform::assets::Assets::exists(file, platform::assets::AssetType::TEXT)) return std::nullopt;
  const auto path = platform::assets::Assets::getPath(file);
  std::error_code error;
  const auto size = path ? std::filesystem::file_size(*path, error) : 0;
  if (!path || error) return std::nullopt;
  return size;
}

std::string RESTClient::failureReason(const Dynamic& reply) const {
  if (!parseProblem.empty()) return parseProblem;
  const std::string msg = reply.field("msg").toText();
  return msg.empty() || msg == "null" ? "the request failed" : msg;
}

std::string RESTClient::URL(const std::string& action) const { return buildUrl(controller, id, params, action); }

std::string RESTClient::buildUrl(const std::string& controller, std::int32_t id, const Dynamic& params,
                                 const std::string& action) {
  std::string path;
  if (!action.empty()) path = "/" + action;
  if (id >= 1) path += "/" + std::to_string(id);

  const std::optional<std::string> base = util::Config::getKey(util::Config::SERVICES);
  if (!base && util::Config::isLoaded())
    TRACE("ERROR - the runtime configuration has no servicesURL: web requests go to null/" + controller);
  std::string url = orNull(base) + "/" + controller + path;

  if (params.isNumber()) return url + params.toText();
  if (const std::string* text = params.textPtr()) {
    // A text parameter is one more path segment: encoded, and never a dot segment that would climb the path.
    if (*text == "." || *text == "..") return url + (*text == "." ? "%2E" : "%2E%2E");
    return url + urlEncode(*text);
  }

  std::string query = "?";
  if (const auto object = params.asObject()) {
    for (const auto& [name, value] : object->entries()) {
      if (query.size() > 1) query += "&";
      query += controller + "[" + name + "]=" + urlEncode(value.toText());
    }
  }
  if (query.size() > 1) query += "&";
  std::optional<std::string> token;
  // The world that exists, if any: building a URL should not create the game world, and a world made
  // now would hold no user, so the token would be none either way.
  if (const auto& world = game::World::_instance; world && world->user) token = world->user->authToken;
  query += "auth_token=" + orNull(token);
  return url + query;
}

bool RESTClient::invoke(const std::string& action, const Dynamic& newParams,
                        const std::shared_ptr<PostData>& postData) {
  return invoke(action, newParams, std::nullopt, postData);
}

bool RESTClient::invoke(const std::string& action, const Dynamic& newParams,
                        const std::optional<std::string>& explicitUrl, const std::shared_ptr<PostData>& postData) {
  // A listener may drop the last reference to this client while its result is dispatched.
  const auto keep = weak_from_this().lock();
  TRACE("Invoke:" + action);
  params = newParams;
  parseProblem.clear();

  if (RunState::bundled && !alwaysOnline) {
    const std::string url = explicitUrl ? *explicitUrl : URL(action);
    const std::string key = platform::system::md5Hex(url);
    TRACE("check cache for key:" + key + " URL:" + net::redactUrl(url));
    const std::string file = "assets/" + key + ".json";
    std::optional<std::string> text;
    if (platform::assets::Assets::exists(file, platform::assets::AssetType::TEXT))
      text = platform::assets::Assets::getText(file);
    if (text) {
      TRACE("REST CACHE HIT:" + key);
      std::string error;
      if (std::optional<Dynamic> parsed = Json::parse(*text, &error)) {
        dispatchResult(RESTClientEvent::SUCCESS, *parsed);
      } else {
        TRACE("Error: [RESTClient.invoke] Could not parse the packaged answer " + file + ": " + error);
        parseProblem = error;
        dispatchResult(RESTClientEvent::FAILURE, failure(kBadJson));
      }
      return true;
    }
    // A request with a body carries something new each time: it is sent every time it is made.
    if (postData) TRACE("REST CACHE MISS:" + key);
    else if (answerMiss(url, key)) return true;
  }

  if (!loader) {
    TRACE("ERROR - RESTClient for " + controller + " invoked after cleanup; nothing is sent");
    return false;
  }
  const std::string url = explicitUrl ? *explicitUrl : URL(action);
  lastInvokedURL = url;
  TRACE("[RESTClient.invoke] " + net::redactUrl(url));

  net::URLRequest request(url);
  if (postData) {
    TRACE(std::string("POST data found - binary:") + (postData->isBinary ? "true" : "false"));
    request.method = net::URLRequestMethod::POST;
    if (postData->isBinary) {
      TRACE("posting ByteArray:[" + std::to_string(postData->bytes.size()) + " bytes]");
      request.data = postData->bytes;
      request.contentType = "application/octet-stream";
    } else {
      TRACE("posting URLVariables:" + net::redactForm(postData->urlVars.toString()));
      request.data = postData->urlVars;
      request.contentType = "application/x-www-form-urlencoded";
    }
  }
  loader->load(request);
  TRACE("loading request:" + request.toString());
  return true;
}

bool RESTClient::answerMiss(const std::string& url, const std::string& key) {
  auto& table = misses();
  if (const auto found = table.find(url); found != table.end()) {
    Miss& miss = found->second;
    if (miss.failed) {
      parseProblem = miss.parseProblem;
      dispatchResult(RESTClientEvent::FAILURE, Json::parse(miss.replyJson).value_or(Dynamic()));
      return true;
    }
    if (const auto asker = miss.asker.lock(); asker && asker->loader && loader && !weak_from_this().expired()) {
      lastInvokedURL = url;
      miss.waiting.push_back(std::static_pointer_cast<RESTClient>(shared_from_this()));
      return true;
    }
  }
  TRACE("REST CACHE MISS:" + key);
  // A cleaned client sends nothing, and one held by no shared_ptr cannot be waited for: it asks alone.
  if (!loader || weak_from_this().expired()) return false;
  Miss& miss = table[url];
  miss.asker = std::static_pointer_cast<RESTClient>(shared_from_this());
  missUrl_ = url;
  return false;
}

void RESTClient::handOverMiss() {
  if (missUrl_.empty()) return;
  const std::string url = std::exchange(missUrl_, {});
  auto& table = misses();
  const auto found = table.find(url);
  if (found == table.end() || found->second.failed) return;
  Miss& miss = found->second;
  while (!miss.waiting.empty()) {
    const auto next = miss.waiting.front().lock();
    miss.waiting.erase(miss.waiting.begin());
    if (!next || !next->loader) continue;
    // The waiting client carries the request on: no second ask for the same address.
    auto inFlight = std::move(loader);
    dropLoader();
    next->adoptLoader(std::move(inFlight));
    next->missUrl_ = url;
    miss.asker = next;
    return;
  }
  table.erase(found);
}

void RESTClient::dispatchResult(const char* type, Dynamic response) {
  std::vector<std::weak_ptr<RESTClient>> waiting;
  if (!missUrl_.empty()) {
    const std::string url = std::exchange(missUrl_, {});
    auto& table = misses();
    if (const auto found = table.find(url); found != table.end()) {
      waiting = std::move(found->second.waiting);
      if (std::string_view(type) == RESTClientEvent::FAILURE) {
        Miss& miss = found->second;
        miss.failed = true;
        miss.replyJson = Json::stringify(response);
        miss.parseProblem = parseProblem;
        miss.asker.reset();
        TRACE("ERROR - the packaged answer " + answerFileName(url) + " is missing and " + net::redactUrl(url) +
              " failed: later asks for it this run fail at once");
      } else {
        table.erase(found);
      }
    }
  }
  WebClient::dispatchResult(type, response);
  for (const auto& held : waiting) {
    const auto client = held.lock();
    if (!client || !client->loader) continue;  // cleaned up meanwhile
    client->parseProblem = parseProblem;
    client->WebClient::dispatchResult(type, response);
  }
}

void RESTClient::cleanup() {
  params = Dynamic();
  handOverMiss();
  dropLoader();
}

void RESTClient::responseHandler(Event&) {
  const auto keep = weak_from_this().lock();
  TRACE("got rest response");
  const std::string text = loader ? loader->dataText() : std::string();
  Dynamic parsed;
  if (!text.empty()) {
    if (verbose) TRACE(net::redactText(text));
    std::string error;
    std::optional<Dynamic> result = Json::parse(text, &error);
    if (!result) {
      TRACE("Error: [RESTClient.responseHandler] Could not parse JSON response from server:" + net::redactText(text));
      TRACE(error);
      parseProblem = error;
      dispatchResult(RESTClientEvent::FAILURE, failure(kBadJson));
      return;
    }
    parsed = std::move(*result);
  } else {
    TRACE("Error: loader.data is NULL, sry :()");
    parsed = Dynamic::object();
  }
  TRACE("[RESTClient.responseHandler] SUCCESS");
  dispatchResult(RESTClientEvent::SUCCESS, std::move(parsed));
}

std::string RESTClient::requestUrl() const { return orNull(lastInvokedURL); }

Dynamic RESTClient::errorReply(const std::optional<std::string>& body) const {
  if (!body || body->empty()) return Dynamic();
  std::string error;
  if (std::optional<Dynamic> parsed = Json::parse(*body, &error)) return std::move(*parsed);
  TRACE("Error: [RESTClient.ioErrorHandler] the error reply is no JSON: " + error);
  return Dynamic();
}

}  // namespace server
