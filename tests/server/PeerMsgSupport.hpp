#pragma once
// Peer messages with chosen uids, for tests that pin their bytes.
#include <cstdint>
#include <memory>
#include <utility>

#include "server/PeerMsg.hpp"
#include "zbits/ZbitsSupport.hpp"

namespace peermsgtest {

template <class T, class... Args>
std::shared_ptr<T> withUid(std::int32_t uid, Args&&... args) {
  auto o = std::make_shared<T>(std::forward<Args>(args)...);
  o->uid = uid;
  return o;
}

}  // namespace peermsgtest
