/*
 * Turns one parsed signalling message into an event object during construction. The sender and
 * type are read first, then the type picks one parse method. Only a peers message adds anything
 * further, its ids going into the public user list; the other kinds are just traced.
 */
#include "model/SignalEvent.hpp"

#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"

namespace model {

namespace {

// Maps null to empty text itself, so a missing field never depends on how toText renders null.
std::string textOf(const platform::Dynamic& v) { return v.isNull() ? std::string() : v.toText(); }

}  // namespace

SignalEvent::SignalEvent(const platform::Dynamic& message)
    : fromUsername(textOf(message.field("from"))), type_(textOf(message.field("type"))) {
  TRACE("SignalEvent type:" + type_);
  if (type_ == PEERS)
    parsePeers(message);
  else if (type_ == JOIN)
    parseConnect(message);
  else if (type_ == LEAVE)
    parseDisconnect(message);
  else if (type_ == MESSAGE)
    parseMessage(message);
  else
    TRACE("ERROR - unknown message in:" + type_);
}

void SignalEvent::parsePeers(const platform::Dynamic& message) {
  TRACE("found peers message");
  const platform::Dynamic peers = message.field("peers");
  // The page always sends a list; anything else names nobody.
  if (!peers.isList()) {
    TRACE("ERROR - peers message without a list of peers: " + platform::dynamic::Json::stringify(message));
    return;
  }
  const auto& entries = *peers.listPtr();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const platform::Dynamic uuid = entries[i].field("uuid");
    // An entry that names no peer would be dialled as an empty id.
    if (uuid.isNull()) {
      TRACE("ERROR - peers message entry without a uuid: " + entries[i].toText());
      continue;
    }
    TRACE("peer:" + textOf(uuid));
    // Appends in message order and keeps duplicates: entries with uuids a, none, b give a, b.
    // Nothing clears the list first, so parsing again on the same event would add the ids twice.
    users.push_back(textOf(uuid));
  }
}

void SignalEvent::parseConnect(const platform::Dynamic& message) {
  TRACE("join: " + platform::dynamic::Json::stringify(message));
}

void SignalEvent::parseDisconnect(const platform::Dynamic& message) {
  TRACE("leave: " + platform::dynamic::Json::stringify(message));
}

void SignalEvent::parseMessage(const platform::Dynamic& message) {
  TRACE("message: " + platform::dynamic::Json::stringify(message));
}

}  // namespace model
