#include "logic/logic/Global.hpp"

#include <algorithm>

#include "core/Entity.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace logic::logic {

std::map<std::string, std::shared_ptr<Global>> Global::globals;

namespace {
const platform::system::ResetRegistration resetOfGlobals{"logic::logic::Global", &Global::reset};
}  // namespace

void Global::reset() { globals.clear(); }

std::shared_ptr<Global> Global::create(const std::string& tag) {
  auto global = std::make_shared<Global>();
  global->tag = tag;
  globals[tag] = global;
  return global;
}

void Global::registerEntity(const std::string& tag, const std::shared_ptr<core::Entity>& entity) {
  auto it = globals.find(tag);
  if (it == globals.end()) {
    TRACE("ERROR - entity tried to register for missing global");
    return;
  }
  if (!entity) return;
  auto& list = it->second->entities;
  std::erase_if(list, [](const auto& w) { return w.expired(); });
  list.push_back(entity);
}

void Global::unregisterEntity(const std::string& tag, const std::shared_ptr<core::Entity>& entity) {
  auto it = globals.find(tag);
  if (it == globals.end()) {
    TRACE("ERROR - entity tried to unregister for missing global");
    return;
  }
  auto& list = it->second->entities;
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.lock() == entity; });
  if (found != list.end()) list.erase(found);
}

}  // namespace logic::logic
