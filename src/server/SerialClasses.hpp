#pragma once
// The classes the binary serializer may make, registered in one fixed order: their indexes follow it.

namespace server {

// Registers the schema class, the peer-message envelope and its payloads. Call it at start-up, before anything
// makes a serializer (the first one freezes the registry); a second call does nothing.
void registerSerialClasses();

}  // namespace server
