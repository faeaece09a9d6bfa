#pragma once
// The editor's tutorial. Its first step is the welcome panel, which holds the grid's modal lock until it
// is clicked away. The later steps are numbered; each step operation moves on only from the step it
// expects (so the editor calls them unconditionally) and rings the control to use next, a part of the
// editor registered by name. While a ring is shown, only clicks inside it count.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/Sprite.hpp"

class Grid;

namespace ui {

class Tutorial : public platform::display::Sprite {
 public:
  // The session's tutorial, made on first asking.
  static std::shared_ptr<Tutorial> get_instance();
  static void reset();  // forgets it

  Tutorial();  // use get_instance()

  // Names of the parts of the editor the steps point at.
  static constexpr const char* WORLD = "world";
  static constexpr const char* ENTITY_WINDOW = "entityWin";
  static constexpr const char* CLONE_BUTTON = "cloneBtn";
  static constexpr const char* PLAY_BUTTON = "playBtn";
  static constexpr const char* LEVELS_BUTTON = "levelsBtn";
  static constexpr const char* SETTINGS_BUTTON = "settingsBtn";
  static constexpr const char* LEVELS_WINDOW = "levelsWin";
  static constexpr const char* SETTINGS_WINDOW = "settingsWin";
  // Steps (0: not running).
  static constexpr std::int32_t STEP_BG_COLOR = 4;
  static constexpr std::int32_t STEP_CREATE_BLOCK = 5;
  static constexpr std::int32_t STEP_EDIT_BLOCK_SPRITE = 6;
  static constexpr std::int32_t STEP_CLONE = 12;
  static constexpr std::int32_t STEP_CLONE_DONE = 13;
  static constexpr std::int32_t STEP_CREATE_CHAR = 14;
  static constexpr std::int32_t STEP_EDIT_PHYS = 15;
  static constexpr std::int32_t STEP_TEST = 27;
  static constexpr std::int32_t STEP_CLOSE_BEH = 28;
  static constexpr std::int32_t STEP_CLOSE_ENT = 29;
  static constexpr std::int32_t STEP_COMPLETE = 100;

  std::weak_ptr<Grid> grid;
  std::int32_t currentStep = 0;
  // The welcome panel is up or a step is under way.
  bool get_running() const { return running_ || (currentStep > 0 && currentStep < STEP_COMPLETE); }

  // Whether a click at this stage point counts: inside the ring of the current step, anywhere without one.
  bool isValidClick(std::int32_t x, std::int32_t y) const;
  // --- the behaviour window's steps ---
  static constexpr const char* BEHAVIOR_WINDOW = "behaviorWin";
  static constexpr std::int32_t STEP_OPEN_PREFABS = 24;
  static constexpr std::int32_t STEP_ADD_CONTROLS = 25;
  static constexpr std::int32_t STEP_CLICK_TO_RUN = 26;
  // The hint of the step under way (empty: none).
  std::string hint;
  // The bundle section has been opened: point at the "Run & Jump" bundle.
  void addControls();
  // The "Run & Jump" bundle has been placed: point at the play button.
  void clickToRun();
  // Registers a part of the editor under a name; a step waiting for it rings it now.
  void setTarget(const std::string& name, const std::shared_ptr<platform::display::DisplayObject>& target);
  // Clone painting has started: point at "Done Cloning".
  void doneCloning();
  // The create window has opened: after a moment, point at its sprite.
  void editSprite();
  // Clone painting or the levels window has ended: point at the world to create the next object.
  void createNewObject();

  // Live play has started in the behaviour window: point at its stop button.
  void clickToStop();
  // Live play has stopped: point at the window's OK.
  void closeBehaviors();
  // The behaviour window has closed: point at the object window's OK.
  void closeEntityWin();

  // Shows the welcome panel and locks the grid.
  void welcome();
  // Takes the panel away and unlocks the grid.
  void stopRunning();
  // Centres the panel on the logical stage.
  void updateLayout();

 private:
  // A ring of radius r around (x, y) in the target's coordinates.
  struct Ring {
    std::string target;
    double x = 0, y = 0, r = 0;
  };
  void setStep(std::int32_t step, Ring ring);
  // A step whose ring stands at a point of the logical stage, not on a registered part.
  void setStageStep(std::int32_t step, double x, double y, double r);
  // Draws the ring against its target, or waits for the target's registration.
  void drawOrWait();
  void buildPanel();
  std::map<std::string, std::weak_ptr<platform::display::DisplayObject>> targets_;
  std::optional<Ring> ring_;
  bool waiting_ = false;
  // The hit circle of the drawn ring, in stage coordinates; none accepts every click.
  struct HitCircle {
    std::int32_t x = 0, y = 0;
    double r = 0;
  };
  std::optional<HitCircle> hit_;
  std::shared_ptr<platform::display::Sprite> pointer_;
  std::shared_ptr<platform::display::Sprite> panel_;
  bool running_ = false;
};

}  // namespace ui
