/*
 * Defines the event that carries a result as a type string plus a text payload, so listeners
 * choose by type and read the details from data.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/events/Event.hpp"

namespace extension::gamecenter {

// A Game Center result.
class GameCenterEvent : public platform::events::Event {
 public:
  static constexpr const char* AUTH_SUCCESS = "authSuccess";
  static constexpr const char* AUTH_ALREADY = "authAlready";
  static constexpr const char* AUTH_FAILURE = "authFailure";
  static constexpr const char* SCORE_SUCCESS = "scoreSuccess";
  static constexpr const char* SCORE_FAILURE = "scoreFailure";
  static constexpr const char* ACHIEVEMENT_SUCCESS = "achievementSuccess";
  static constexpr const char* ACHIEVEMENT_FAILURE = "achievementFailure";
  static constexpr const char* ACHIEVEMENT_RESET_SUCCESS = "achievementResetSuccess";
  static constexpr const char* ACHIEVEMENT_RESET_FAILURE = "achievementResetFailure";

  // Both strings are taken by value and moved on. Without a second argument data is empty.
  GameCenterEvent(std::string type, std::string data = {}) : Event(std::move(type)), data(std::move(data)) {}
  // Passes the object as a GameCenterEvent rather than as its base, so the copy is made from the
  // full type.
  std::shared_ptr<platform::events::Event> clone() const override { return platform::events::cloneEvent(*this); }

  std::string data;
};

}  // namespace extension::gamecenter
