#pragma once
// The level editor's edits of one placed entity on the web API's "entity" controller: its record saved as a
// new or an updated one, and its delete. No view waits on these: each request is kept until its reply, which
// reaches the entity while it lives; a failure shows the update alert.
#include <memory>

namespace core {
class Entity;
}
namespace game {
class Level;
}

namespace edits {

// "new" with the record for an entity never stored (id below 1), else "update" on its id. Skipped with a trace
// without the right to save, or for an entity cleaned up.
void saveEntity(const std::shared_ptr<core::Entity>& entity);

// Takes the entity out of the level and cleans it up, then "destroy" on its id. Skipped with a trace without
// the right to save, or for an entity never stored (a delete would name no record); one already cleaned up
// leaves the level only.
void deleteEntity(game::Level& level, const std::shared_ptr<core::Entity>& entity);

}  // namespace edits
