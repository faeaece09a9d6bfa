/*
 * Keeps the palette's bundles in a map from id to name, graph document and layer flags, and passes
 * the user's changes on to the server. init puts in the built-ins and sends one load request,
 * whose reply goes through decodeReply into the map, after which the editor is told to refresh.
 * insert and remove change the map first and then send a request if saving is permitted, so the
 * local state does not wait for the server. The load client stays until resetStatics, while each
 * save or delete has its own client in _inFlight until saveHandler drops it.
 */
#include "logic/NodeGroupLibrary.hpp"

#include "core/Perms.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/NodeGroup.hpp"
#include "platform/events/Listener.hpp"
#include "platform/net/URLVariables.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "server/PostData.hpp"
#include "server/RESTClient.hpp"
#include "server/RESTClientEvent.hpp"

namespace logic {

using platform::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using server::RESTClientEvent;

const std::vector<std::string> NodeGroupLibrary::gameLayerOnly = {
    "logic.components.Motor",     "logic.triggers.Collision", "logic.triggers.Proximity", "logic.components.Emitter",
    "logic.components.Attachment", "logic.components.Motor",  "logic.components.Impulse", "logic.components.View",
    "logic.properties.Enabled",   "logic.properties.Physics"};
// Keyed by id as text, whether the server sends ids as text or as numbers. The built-ins use "-1"
// to "-3".
std::map<std::string, NodeGroupLibraryEntry> NodeGroupLibrary::_groups;
std::shared_ptr<server::RESTClient> NodeGroupLibrary::loadLibClient;
// Owns the clients of pending saves and deletes. send returns right after invoke, so without this
// list its own reference would be gone before a later reply.
std::vector<std::shared_ptr<server::RESTClient>> NodeGroupLibrary::_inFlight;

namespace {

const platform::system::ResetRegistration resetOfNodeGroupLibrary{"logic::NodeGroupLibrary",
                                                                   &NodeGroupLibrary::resetStatics};

// Used twice: as the controller the clients talk to, and as the field under which each element of
// the load reply wraps its record.
const char* const kController = "behavior_library";

// The built-in bundles, stored exactly as the server would hand them out: "Run & Jump" in the current form,
// the other two in the legacy form (numeric ids, "::" class paths, port id lists) that the decoder upgrades.
const char* const kRunAndJump =
    R"({"behavior":{"v":"2","nodes":[)"
    R"({"inputCount":0,"outputCount":0,"name":"Run & Jump","behaviorType":"logic.NodeGroup","x":360,"y":192,)"
    R"("group":0,"id":"48ce36023e1e0748","isMenuItem":false},)"
    R"({"inputCount":3,"outputCount":1,"name":"Number","behaviorType":"logic.logic.Value","x":270,"y":0,)"
    R"("group":"48ce36023e1e0748","id":"48ce36049e631640","startVal":-6,"tag":"move left"},)"
    R"({"inputCount":3,"outputCount":3,"name":"Velocity","behaviorType":"logic.properties.Physics","x":540,"y":96,)"
    R"("group":"48ce36023e1e0748","id":"48ce3606e5c41a4d"},)"
    R"({"inputCount":3,"outputCount":3,"name":"Flip","behaviorType":"logic.properties.Flip","x":540,"y":0,)"
    R"("group":"48ce36023e1e0748","id":"48ce360668aa424a","vertical":false},)"
    R"({"inputCount":3,"outputCount":1,"name":"Number","behaviorType":"logic.logic.Value","x":270,"y":96,)"
    R"("group":"48ce36023e1e0748","id":"48ce3607e2f0fb46","startVal":6,"tag":"move right"},)"
    R"({"inputCount":0,"outputCount":2,"name":"Keyboard","behaviorType":"logic.triggers.Keyboard","x":0,"y":352,)"
    R"("group":"48ce36023e1e0748","id":"48ce360a01ddd046","keyCode":38,"repeats":false,"delay":0},)"
    R"({"inputCount":0,"outputCount":2,"name":"Keyboard","behaviorType":"logic.triggers.Keyboard","x":0,"y":96,)"
    R"("group":"48ce36023e1e0748","id":"48ce360acd335a47","keyCode":39,"repeats":true,"delay":0},)"
    R"({"inputCount":0,"outputCount":2,"name":"Keyboard","behaviorType":"logic.triggers.Keyboard","x":0,"y":0,)"
    R"("group":"48ce36023e1e0748","id":"48ce360b7013c941","keyCode":37,"repeats":true,"delay":0},)"
    R"({"inputCount":3,"outputCount":1,"name":"Number","behaviorType":"logic.logic.Value","x":180,"y":384,)"
    R"("group":"48ce36023e1e0748","id":"48ce360ce8a24f4f","startVal":12,"tag":"jump force"},)"
    R"({"inputCount":0,"outputCount":1,"name":"Collision","behaviorType":"logic.triggers.Collision","x":0,"y":256,)"
    R"("group":"48ce36023e1e0748","id":"48ce360c8e945a46","targetClassId":0,"targetEntityId":0,)"
    R"("collisionFilter":15,"collideWithEntity":false},)"
    R"({"inputCount":3,"outputCount":1,"name":"Switch","behaviorType":"logic.logic.Switch","x":270,"y":224,)"
    R"("group":"48ce36023e1e0748","id":"48ce360ddfed4240","_startVal":0},)"
    R"({"inputCount":3,"outputCount":3,"name":"Impulse","behaviorType":"logic.components.Impulse","x":540,"y":224,)"
    R"("group":"48ce36023e1e0748","id":"48ce360d678a7f4d"}],)"
    R"("links":[)"
    R"({"output_id":"48ce36049e631640o0","input_id":"48ce360668aa424ai0"},)"
    R"({"output_id":"48ce36049e631640o0","input_id":"48ce3606e5c41a4di0"},)"
    R"({"output_id":"48ce3607e2f0fb46o0","input_id":"48ce360668aa424ai1"},)"
    R"({"output_id":"48ce3607e2f0fb46o0","input_id":"48ce3606e5c41a4di0"},)"
    R"({"output_id":"48ce360a01ddd046o0","input_id":"48ce360ce8a24f4fi1"},)"
    R"({"output_id":"48ce360acd335a47o0","input_id":"48ce3607e2f0fb46i1"},)"
    R"({"output_id":"48ce360b7013c941o0","input_id":"48ce36049e631640i1"},)"
    R"({"output_id":"48ce360ce8a24f4fo0","input_id":"48ce360ddfed4240i2"},)"
    R"({"output_id":"48ce360c8e945a46o0","input_id":"48ce360ddfed4240i1"},)"
    R"({"output_id":"48ce360ddfed4240o0","input_id":"48ce360ddfed4240i0"},)"
    R"({"output_id":"48ce360ddfed4240o0","input_id":"48ce360d678a7f4di1"}]}})";

// Legacy port ids are numbered apart from node ids: node 9 is NextLevel, but port 9 is the first
// input of Pause. The links therefore read: Collision (14) starts Pause (9) and Alert (3), the
// output of Alert (4) goes to the second input of Pause (10), and the second output of Pause (12)
// goes to NextLevel (17). In the current form a link names its port by node id, "o" or "i", and
// index, as in "48ce36049e631640o0".
const char* const kDangerous =
    R"({"behavior":{"nodes":[)"
    R"({"id":1,"behaviorType":"logic.NodeGroup","name":"Dangerous","x":23,"y":151,"group":0,)"
    R"("inputCount":0,"outputCount":0,"inputs":[],"outputs":[]},)"
    R"({"id":3,"behaviorType":"logic.ui::Alert","name":"Alert","x":260,"y":92,"group":1,)"
    R"("inputCount":1,"outputCount":1,"inputs":[{"id":3}],"outputs":[{"id":4}],)"
    R"("header":"Danger","message":"Don't touch this!","buttonLabel":"Click To Restart","bgColor":13380101,)"
    R"("textColor":3355443,"btnColor":16728600,"comp_x":413,"comp_y":270},)"
    R"({"id":9,"behaviorType":"logic.gameflow::NextLevel","name":"NextLevel","x":546,"y":336,"group":1,)"
    R"("inputCount":1,"outputCount":1,"inputs":[{"id":17}],"outputs":[{"id":18}],"levelName":"Restart Current"},)"
    R"({"id":7,"behaviorType":"logic.triggers::Collision","name":"Collision","x":85,"y":170,"group":1,)"
    R"("inputCount":0,"outputCount":1,"inputs":[],"outputs":[{"id":14}],"collideWithEntity":false,)"
    R"("collisionFilter":15,"targetClassId":0,"targetEntityId":0},)"
    R"({"id":5,"behaviorType":"logic.gameflow::Pause","name":"Pause","x":530,"y":173,"group":1,)"
    R"("inputCount":2,"outputCount":2,"inputs":[{"id":9},{"id":10}],"outputs":[{"id":11},{"id":12}]}],)"
    R"("links":[{"output_id":14,"input_id":9},{"output_id":4,"input_id":10},{"output_id":14,"input_id":3},)"
    R"({"output_id":12,"input_id":17}]}})";

// Each key feeds a Number, which feeds the moving block. Key 37 goes from port 134 to 152 of
// "steer left" (-4), then from 153 to 125 of Rotation. Key 39 goes from 130 to 106 of "steer
// right" (4), then from 107 to the same port 125. Key 38 goes from 145 to 141 of "thrust" (6),
// then from 142 to 116, the third input of Motor.
const char* const kShipControls =
    R"({"behavior":{"nodes":[)"
    R"({"id":385,"behaviorType":"logic.NodeGroup","name":"Ship Controls","x":25,"y":280,"group":0,)"
    R"("inputCount":0,"outputCount":0,"inputs":[],"outputs":[]},)"
    R"({"id":395,"behaviorType":"logic.triggers::Keyboard","name":"Keyboard","x":97,"y":68,"group":385,)"
    R"("inputCount":0,"outputCount":2,"inputs":[],"outputs":[{"id":134},{"id":135}],)"
    R"("keyCode":37,"repeats":true,"delay":0},)"
    R"({"id":387,"behaviorType":"logic.logic::Value","name":"Number","x":278,"y":181,"group":385,)"
    R"("inputCount":3,"outputCount":1,"inputs":[{"id":105},{"id":106},{"id":103}],"outputs":[{"id":107}],)"
    R"("startVal":4,"tag":"steer right"},)"
    R"({"id":393,"behaviorType":"logic.triggers::Keyboard","name":"Keyboard","x":99,"y":178,"group":385,)"
    R"("inputCount":0,"outputCount":2,"inputs":[],"outputs":[{"id":130},{"id":131}],)"
    R"("keyCode":39,"repeats":true,"delay":0},)"
    R"({"id":391,"behaviorType":"logic.properties::Rotation","name":"Rotation","x":490,"y":119,"group":385,)"
    R"("inputCount":2,"outputCount":2,"inputs":[{"id":124},{"id":125}],"outputs":[{"id":126},{"id":127}]},)"
    R"({"id":399,"behaviorType":"logic.triggers::Keyboard","name":"Keyboard","x":101,"y":320,"group":385,)"
    R"("inputCount":0,"outputCount":2,"inputs":[],"outputs":[{"id":145},{"id":146}],)"
    R"("keyCode":38,"repeats":true,"delay":0},)"
    R"({"id":397,"behaviorType":"logic.logic::Value","name":"Number","x":286,"y":319,"group":385,)"
    R"("inputCount":3,"outputCount":1,"inputs":[{"id":140},{"id":141},{"id":138}],"outputs":[{"id":142}],)"
    R"("startVal":6,"tag":"thrust"},)"
    R"({"id":389,"behaviorType":"logic.components::Motor","name":"Motor","x":523,"y":319,"group":385,)"
    R"("inputCount":3,"outputCount":3,"inputs":[{"id":114},{"id":115},{"id":116}],)"
    R"("outputs":[{"id":117},{"id":118},{"id":119}]},)"
    R"({"id":401,"behaviorType":"logic.logic::Value","name":"Number","x":279,"y":70,"group":385,)"
    R"("inputCount":3,"outputCount":1,"inputs":[{"id":151},{"id":152},{"id":149}],"outputs":[{"id":153}],)"
    R"("startVal":-4,"tag":"steer left"}],)"
    R"("links":[{"output_id":142,"input_id":116},{"output_id":107,"input_id":125},{"output_id":130,"input_id":106},)"
    R"({"output_id":134,"input_id":152},{"output_id":153,"input_id":125},{"output_id":145,"input_id":141}]}})";

// Besides the traces, save sends these words to the server, so changing them changes the request.
const char* boolText(bool value) { return value ? "true" : "false"; }

// An id as one path segment: percent-encoded, and never a dot segment that would climb the path.
std::string pathSegment(const std::string& id) {
  if (id == ".") return "%2E";
  if (id == "..") return "%2E%2E";
  return server::RESTClient::urlEncode(id);
}

// A layer flag of a reply: a bool, a number (servers that store flags as 0/1) or absent (false).
std::optional<bool> readFlag(const Dynamic& value) {
  // Absent counts as false, so a record without layer flags is still accepted.
  if (value.isNull()) return false;
  if (value.isBool()) return value.asBool();
  if (value.isNumber()) return value.toNumber() != 0;
  // Other kinds, even the text "true", give no value, which makes readEntry reject the whole
  // record instead of guessing a layer.
  return std::nullopt;
}

// One saved bundle of the reply; none, with the reason in *error, when a field has the wrong kind.
std::optional<std::pair<std::string, NodeGroupLibraryEntry>> readEntry(const Dynamic& record, std::string* error) {
  if (!record.isObject()) {
    *error = std::string("the record is ") + Dynamic::kindName(record.kind());
    return std::nullopt;
  }
  const Dynamic id = record.field("node_group_id");
  const Dynamic name = record.field("name");
  const Dynamic behaviors = record.field("behaviors");
  std::string key;
  // A text id is taken as it is and a numeric one is turned into text, so both kinds fit the map's
  // key.
  if (const std::string* text = id.textPtr()) {
    key = *text;
  } else if (id.isNumber()) {
    key = id.toText();
  }
  // Catches three cases at once: no id, an id that is neither text nor number, and an empty text.
  if (key.empty()) {
    *error = "no node_group_id";
    return std::nullopt;
  }
  // A null name is let through, while behaviors must be text: an entry may lack a name but not its
  // document.
  if (!name.isNull() && !name.isText()) {
    *error = "name is " + std::string(Dynamic::kindName(name.kind()));
    return std::nullopt;
  }
  // Just the kind is checked. The JSON inside is kept as text and not parsed here.
  if (!behaviors.isText()) {
    *error = "behaviors is " + std::string(Dynamic::kindName(behaviors.kind()));
    return std::nullopt;
  }
  const std::optional<bool> bg = readFlag(record.field("bg_layer"));
  const std::optional<bool> ui = readFlag(record.field("interface"));
  // Tests whether the flags could be read, not whether they are set: a flag that is false still
  // holds a value and passes.
  if (!bg || !ui) {
    *error = "a layer flag is no bool";
    return std::nullopt;
  }
  // The entry is filled by position: name, data, bgLayer, uiLayer. The background flag comes
  // before the interface flag.
  return std::make_pair(std::move(key), NodeGroupLibraryEntry{name.asText(), behaviors.asText(), *bg, *ui});
}

}  // namespace

// Contains the whole document, so the trace in insert grows with the bundle.
std::string NodeGroupLibraryEntry::toString() const {
  return "{name: " + name + ", data: " + data + ", bgLayer: " + boolText(bgLayer) + ", uiLayer: " +
         boolText(uiLayer) + "}";
}

// Assigns instead of inserting, so an entry already stored under one of these ids is replaced.
void NodeGroupLibrary::putBuiltIns() {
  _groups["-1"] = NodeGroupLibraryEntry{"Run & Jump", kRunAndJump, false, false};
  _groups["-2"] = NodeGroupLibraryEntry{"Dangerous", kDangerous, false, false};
  _groups["-3"] = NodeGroupLibraryEntry{"Ship Controls", kShipControls, false, false};
}

// May be called repeatedly: the built-ins are put back each time, but the request goes out just
// once, as long as loadLibClient is set. A failed load leaves it set too, so a further init does
// not try again until resetStatics has cleared it.
void NodeGroupLibrary::init() {
  putBuiltIns();
  if (loadLibClient) return;
  loadLibClient = std::make_shared<server::RESTClient>(kController);
  // Both listeners are attached before invoke, so that no answer can arrive unheard.
  loadLibClient->addEventListener(RESTClientEvent::SUCCESS, Listener(&NodeGroupLibrary::loadHandler));
  loadLibClient->addEventListener(RESTClientEvent::FAILURE, Listener(&NodeGroupLibrary::loadFailure));
  loadLibClient->invoke("for_user");
}

std::vector<std::pair<std::string, NodeGroupLibraryEntry>> NodeGroupLibrary::decodeReply(const Dynamic& reply) {
  std::vector<std::pair<std::string, NodeGroupLibraryEntry>> entries;
  const auto list = reply.asList();
  // A reply of another kind gives an empty result, so loadHandler adds nothing and the entries
  // already in the map stay.
  if (!list) {
    TRACE(std::string("ERROR: the behavior library reply is no list but ") + Dynamic::kindName(reply.kind()));
    return entries;
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Dynamic& element = (*list)[i];
    // An element without the wrapping field is passed over silently; one that has it but cannot be
    // read is traced below.
    if (!element.hasField(kController)) continue;
    std::string error;
    // A bad record costs only itself. With three elements of which the second has a numeric name,
    // the first and third are still returned.
    if (auto entry = readEntry(element.field(kController), &error)) {
      entries.push_back(std::move(*entry));
    } else {
      TRACE("ERROR: skipping behavior library element " + std::to_string(i) + ": " + error);
    }
  }
  return entries;
}

void NodeGroupLibrary::loadHandler(Event& event) {
  // The listener receives the base Event, so the cast decides whether there is a response to read.
  const auto* result = dynamic_cast<const RESTClientEvent*>(&event);
  if (!result) {
    TRACE("ERROR: the behavior library load answered with no web-API result");
    return;
  }
  for (auto& [id, entry] : decodeReply(result->response)) {
    TRACE(std::string("ADD ENTRY interface:") + boolText(entry.uiLayer) + " bg:" + boolText(entry.bgLayer));
    // Merges into the map: entries not in the reply stay, and for a repeated id the last one in
    // reply order wins. The move comes after the trace, which still reads the entry.
    _groups[id] = std::move(entry);
  }
  updateBehaviorWindow();
}

void NodeGroupLibrary::loadFailure(Event&) { TRACE("ERROR: unable to load behavior library"); }

std::optional<std::string> NodeGroupLibrary::jsonData(const std::string& id) {
  const auto it = _groups.find(id);
  // Kept apart from an entry whose document is empty: that one returns an empty text, not none.
  if (it == _groups.end()) return std::nullopt;
  return it->second.data;
}

// Note the argument order, ui before bg, which is the reverse of the entry's fields.
void NodeGroupLibrary::insert(const std::shared_ptr<NodeGroup>& bundle, bool ui, bool bg) {
  if (!bundle) {
    TRACE("ERROR: no bundle to add to the library");
    return;
  }
  const std::string id = bundle->get_id();
  // Replaces an entry with the same id, so adding a bundle again updates it. toJSON takes a
  // snapshot: later edits to the bundle do not reach the library until it is inserted again.
  NodeGroupLibraryEntry& entry = _groups[id] = NodeGroupLibraryEntry{bundle->name, bundle->toJSON(), bg, ui};
  // The text is made now because entry refers into _groups, and the calls below leave this
  // function before the trace is written.
  const std::string stored = entry.toString();
  // Has to follow the assignment, since save looks the entry up by id. Without permission it sends
  // nothing, and the entry remains in the local map.
  save(id);
  updateBehaviorWindow();
  TRACE("added to library:" + stored);
}

void NodeGroupLibrary::remove(const std::string& id) {
  // Takes effect even when deleteEntry then refuses for lack of permission. An unknown id changes
  // nothing here, but its delete request is still sent.
  _groups.erase(id);
  deleteEntry(id);
  updateBehaviorWindow();
}

void NodeGroupLibrary::updateBehaviorWindow() {
  // The editor's palette rebuilds its bundle buttons from groupData().
  GraphHooks::editor().libraryChanged();
}

bool NodeGroupLibrary::contains(const std::string& id) { return _groups.contains(id); }

// Hands out the live map, not a copy: a load, insert, remove or cleanup changes what the caller
// sees, and an iterator to an erased entry becomes invalid.
const std::map<std::string, NodeGroupLibraryEntry>& NodeGroupLibrary::groupData() { return _groups; }

std::size_t NodeGroupLibrary::length() { return _groups.size(); }

void NodeGroupLibrary::cleanup() {
  // Clears first, so that the user's entries go and just the built-ins are put back.
  _groups.clear();
  // Not init: when the behaviour window never asked for the user's library (a game that only plays), the
  // world's unload must not be what sends that request; the window's own init still loads it later.
  putBuiltIns();
}

void NodeGroupLibrary::save(const std::string& id) {
  // Checked before the lookup, so without permission an unknown id is reported as a permission
  // matter and not as a missing entry.
  if (!core::Perms::get_canSave()) {
    TRACE("[WARN] no permission to update behavior lib, skipping...");
    return;
  }
  const auto it = _groups.find(id);
  if (it == _groups.end()) {
    TRACE("ERROR: no library entry " + id + " to save");
    return;
  }
  const NodeGroupLibraryEntry& entry = it->second;
  platform::net::URLVariables vars;
  vars.set("node_group_id", id);
  vars.set("name", entry.name);
  vars.set("behaviors", entry.data);
  // The request calls this flag "interface_layer", while readEntry reads it from the reply as
  // "interface".
  vars.set("interface_layer", boolText(entry.uiLayer));
  vars.set("bg_layer", boolText(entry.bgLayer));
  send("update", server::PostData::fromUrlVars(std::move(vars)));
}

void NodeGroupLibrary::deleteEntry(const std::string& id) {
  if (!core::Perms::get_canSave()) {
    TRACE("[WARN] no permission to delete behavior lib item, skipping...");
    return;
  }
  // The id comes from the server: encoded, it cannot reach another path or add to the query.
  send("delete/" + pathSegment(id), nullptr);
}

// Success and failure share saveHandler because either one ends the client's use. Separate clients
// let several saves and deletes run at once, each with its own reply.
void NodeGroupLibrary::send(const std::string& action, const std::shared_ptr<server::PostData>& postData) {
  auto client = std::make_shared<server::RESTClient>(kController);
  client->addEventListener(RESTClientEvent::FAILURE, Listener(&NodeGroupLibrary::saveHandler));
  client->addEventListener(RESTClientEvent::SUCCESS, Listener(&NodeGroupLibrary::saveHandler));
  // Listed before invoke, so that saveHandler finds the client however early the reply comes.
  _inFlight.push_back(client);
  client->invoke(action, Dynamic(), postData);
}

void NodeGroupLibrary::saveHandler(Event& event) {
  // A failed cast affects just the trace: the client is released below in either case.
  const auto* result = dynamic_cast<const RESTClientEvent*>(&event);
  TRACE("SAVE HANDLER:" + (result ? result->response.toText() : std::string("null")));
  // The reply is all this client was kept for.
  const auto& client = event.get_currentTarget();
  // Compares by pointer, so only the client that answered is dropped and other pending requests
  // keep theirs.
  std::erase_if(_inFlight, [&](const auto& pending) { return pending == client; });
}

void NodeGroupLibrary::resetStatics() {
  // Each client is cleaned up before its reference is dropped. Unlike cleanup, this leaves not
  // even the built-ins: the library is empty until init runs, and with loadLibClient null that
  // init sends the load request again.
  for (const auto& client : _inFlight) client->cleanup();
  _inFlight.clear();
  if (loadLibClient) loadLibClient->cleanup();
  loadLibClient = nullptr;
  _groups.clear();
}

}  // namespace logic
