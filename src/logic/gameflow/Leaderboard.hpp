#pragma once
// The leaderboard block: posts the player's score to the game's online leaderboard (input "score"), reads the
// top scores ("get"), and shows or hides the leaderboard window ("show", "hide"). Replies arrive later on the
// main loop and come back into the block as deferred signals with negative indices, so outputs always fire in
// a later logic frame. The request state and the window are shared by every Leaderboard block of the game.
// Disconnected (the controller disconnects it when someone other than the game's author opens the editor), it
// no longer posts scores; fetching and showing go on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/Node.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::app {
class Timer;
}
namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
}
namespace ui::hud {
class LeaderboardWindow;
}

namespace logic::gameflow {

class Leaderboard : public ::logic::Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  static constexpr double MIN_REQ_DELAY = 30;  // seconds between two score posts
  static constexpr double MAX_LB_AGE = 60;     // seconds after which fetched scores are stale
  static constexpr std::int32_t FETCH_COUNT = 100;
  // Deferred signals of the block's own replies.
  static constexpr std::int32_t SCORE_CONFIRMED = -1;
  static constexpr std::int32_t SCORES_FOR_GET = -2;
  static constexpr std::int32_t SCORES_FOR_SHOW = -3;
  static constexpr std::int32_t REQUEST_FAILED = -4;

  // A request awaiting its reply, or a score awaiting the end of the posting delay, with the entity that
  // asked (held weakly: a request must not keep an entity alive).
  struct PendingSet {
    std::weak_ptr<core::Entity> entity;
    std::int32_t score = 0;
  };
  struct PendingGet {
    std::weak_ptr<core::Entity> entity;
    bool show = false;
  };

  Leaderboard(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  ~Leaderboard() override;

  static bool disconnected;
  static void disconnect() { disconnected = true; }

  // --- class-wide state ---
  static std::shared_ptr<ui::hud::LeaderboardWindow> lbWindow;
  static double lastSet;  // clock seconds of the last score post
  static std::optional<std::int32_t> lastScore;
  // The best score reached while nobody is signed in; the leaderboard window offers and posts it.
  static std::optional<std::int32_t> pendingScore;
  // The score waiting for the end of the posting delay, the delay's timer and the post on its way.
  static std::optional<PendingSet> queuedSet;
  static std::shared_ptr<platform::app::Timer> queuedTimer;
  static std::optional<PendingSet> pendingSet;
  static std::optional<PendingGet> pendingGet;

  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void validate() override;
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;
  void debugDump() const {}

  void fetchNewScores();
  void postScore(std::int32_t score);
  // The posting delay is over: the waiting score goes out.
  void queueTimeout();
  void setHandler(platform::events::Event& event);
  void getHandler(platform::events::Event& event);
  // `forSet`: the score client failed, else the fetch client; each answers its own request.
  void failHandler(bool forSet);

  // --- settings; reverse and fade live on the shared window ---
  bool get_reverse() const;
  bool set_reverse(bool value);
  bool get_fade() const;
  bool set_fade(bool value);
  const std::optional<std::string>& get_theme() const { return theme; }
  // A missing name is refused with a trace.
  std::optional<std::string> set_theme(const std::optional<std::string>& name);
  const platform::Dynamic& get_xPos() const { return xPos; }
  platform::Dynamic set_xPos(const platform::Dynamic& value);
  const platform::Dynamic& get_yPos() const { return yPos; }
  platform::Dynamic set_yPos(const platform::Dynamic& value);
  std::int32_t get_mpp() const { return mpp; }
  // Kept within 3..12.
  std::int32_t set_mpp(std::int32_t value);

  // One text per fetched row: its user, a blank and its score.
  static platform::Dynamic::ListPtr scoreTexts(const platform::Dynamic& rows);
  // Whether a fetch reply is a list of rows, each with a text "user" and a finite number "score".
  static bool validRows(const platform::Dynamic& reply);

  std::shared_ptr<server::RESTClient> setClient;
  std::shared_ptr<server::RESTClient> getClient;

 private:
  // Output 0 with the score of each text whose user is the signed-in one.
  void fireOwnScores(const EntityPtr& entity, const platform::Dynamic::ListPtr& texts);
  void evaluateScore(const EntityPtr& entity, const SignalNum& num);
  void evaluateGet(const EntityPtr& entity);

  std::optional<std::string> theme = std::string("Zembrix");
  platform::Dynamic xPos = platform::Dynamic(0);
  platform::Dynamic yPos = platform::Dynamic(0);
  std::int32_t mpp = 5;
  platform::events::Subscriptions clientListeners;  // last: unhooked before the clients go
};

}  // namespace logic::gameflow
