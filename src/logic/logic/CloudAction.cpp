/*
 * Gives a cloud request's action as a word, or "?" for values outside the enum.
 */
#include "logic/logic/CloudAction.hpp"

namespace logic::logic {

const char* cloudActionName(CloudAction action) {
  switch (action) {
    case CloudAction::SET: return "SET";
    case CloudAction::GET: return "GET";
    case CloudAction::DEL: return "DEL";
  }
  return "?";
}

}  // namespace logic::logic
