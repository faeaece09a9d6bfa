#pragma once
// The editor's first-game tutorial. The welcome dialog offers an empty project or the tutorial; "OK" with the
// tutorial starts the walk. Each step operation moves on only from the step it expects (so the editor calls
// them unconditionally) and points at the control to use next: a ring or rounded rectangle, a line leading
// away from it and a hint at its end, relative to a part of the editor registered by name. A pointer whose
// part is not there yet is drawn when the part registers. While a circle is shown, only clicks inside count.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "editor/shell/PointerData.hpp"
#include "platform/display/Sprite.hpp"

class Grid;

namespace platform::display {
class DropShadowFilter;
}
namespace com::corvix::components {
class Label;
class RadioButton;
}  // namespace com::corvix::components

namespace ui {

class PopUp;

class Tutorial : public platform::display::Sprite {
 public:
  // The session's tutorial, made on first asking.
  static std::shared_ptr<Tutorial> get_instance();
  static void reset();  // forgets it

  Tutorial();  // use get_instance()

  static constexpr std::int32_t WELCOME_W = 356;
  static constexpr std::int32_t WELCOME_H = 265;
  // Names the parts of the editor register under.
  static constexpr const char* SETTINGS_BUTTON = "settingsBtn";
  static constexpr const char* SETTINGS_WINDOW = "settingsWin";
  static constexpr const char* LEVELS_BUTTON = "levelsBtn";
  static constexpr const char* LEVELS_WINDOW = "levelsWin";
  static constexpr const char* WORLD = "world";
  static constexpr const char* ENTITY_WINDOW = "entityWin";
  static constexpr const char* CLONE_BUTTON = "cloneBtn";
  static constexpr const char* PLAY_BUTTON = "playBtn";

  // Steps: fixed numbers, not places in the walk (0: not running, 100: finished).
  static constexpr std::int32_t STEP_BEGIN = 1;
  static constexpr std::int32_t STEP_GRAVITY = 2;
  static constexpr std::int32_t STEP_OPEN_LEVELS = 3;
  static constexpr std::int32_t STEP_BG_COLOR = 4;
  static constexpr std::int32_t STEP_CREATE_BLOCK = 5;
  static constexpr std::int32_t STEP_EDIT_BLOCK_SPRITE = 6;
  static constexpr std::int32_t STEP_BROWSE_BLOCK = 7;
  static constexpr std::int32_t STEP_MENU_BLOCK = 8;
  static constexpr std::int32_t STEP_CHOOSE_BLOCK = 9;
  static constexpr std::int32_t STEP_SAVE_BLOCK = 10;
  static constexpr std::int32_t STEP_RENAME_GROUND = 11;
  static constexpr std::int32_t STEP_CLONE = 12;
  static constexpr std::int32_t STEP_CLONE_DONE = 13;
  static constexpr std::int32_t STEP_CREATE_CHAR = 14;
  static constexpr std::int32_t STEP_EDIT_PHYS = 15;
  static constexpr std::int32_t STEP_PHYS_MOVE = 16;
  static constexpr std::int32_t STEP_PHYS_BACK = 17;
  static constexpr std::int32_t STEP_EDIT_CHAR_SPRITE = 18;
  static constexpr std::int32_t STEP_BROWSE_CHAR = 19;
  static constexpr std::int32_t STEP_MENU_CHAR = 20;
  static constexpr std::int32_t STEP_CHOOSE_CHAR = 21;
  static constexpr std::int32_t STEP_OK = 22;
  static constexpr std::int32_t STEP_EDIT_BEHAVIORS = 23;
  static constexpr std::int32_t STEP_OPEN_BUNDLES = 24;
  static constexpr std::int32_t STEP_ADD_RUN = 25;
  static constexpr std::int32_t STEP_CLICK_RUN = 26;
  static constexpr std::int32_t STEP_TEST = 27;
  static constexpr std::int32_t STEP_CLOSE_BEH = 28;
  static constexpr std::int32_t STEP_CLOSE_ENT = 29;
  static constexpr std::int32_t STEP_TEST2 = 30;
  static constexpr std::int32_t STEP_OPEN_BLOCKS = 31;
  static constexpr std::int32_t STEP_OPEN_CHARS = 32;
  static constexpr std::int32_t STEP_OPEN_ZX_BLOCKS = 33;
  static constexpr std::int32_t STEP_OPEN_ZX_CHARS = 34;
  static constexpr std::int32_t STEP_COMPLETE = 100;

  std::weak_ptr<Grid> grid;
  std::int32_t currentStep = 0;
  std::int32_t forkId = 0;
  bool forking = false;
  bool get_running() const { return currentStep > 0 && currentStep < STEP_COMPLETE; }
  // Whether a click at this stage point counts: the last drawn circle's inside, anywhere for a rectangle.
  bool isValidClick(std::int32_t x, std::int32_t y) const { return pointerShape->contains(x, y); }

  // --- pointers ---
  void setPointer(std::shared_ptr<PointerShape> shape, std::int32_t angle, std::int32_t length, std::string text,
                  std::optional<platform::geom::Point> textOffset = std::nullopt,
                  std::optional<std::vector<platform::geom::Rectangle>> rects = std::nullopt,
                  std::optional<std::string> target = std::nullopt);
  // Draws the current pointer when its part is registered, else keeps it for the registration.
  void drawOrWait(const std::string& targetName);
  // Registers a part under a name (replacing an earlier one); a pointer waiting for it is drawn now.
  void setTarget(const std::string& name, const std::shared_ptr<platform::display::DisplayObject>& target);
  void drawPointer();
  // Re-centres the welcome dialog and, while running, draws the pointer again (the stage or a window moved).
  void updateLayout();
  void moveToTop();
  // Replaces the shown hint (the welcome dialog) with this one, or with none.
  void showHint(const std::shared_ptr<platform::display::DisplayObject>& next);

  // The toolbar's settings and levels windows have opened: registered, and 100 ms later the next step.
  void settingsWindowOpened(const std::shared_ptr<platform::display::DisplayObject>& window);
  void levelsWindowOpened(const std::shared_ptr<platform::display::DisplayObject>& window);

  // --- the welcome dialog ---
  void welcome();
  void cancelWelcome();
  void selectGameType() {}

  // --- steps, each acting only in the step it expects ---
  void pleaseClickSettings();
  void clickedSettings();
  void pleaseOpenLevels();
  void adjustBgColor();
  void createNewObject();
  // Waits 200 ms, then acts by the step it finds.
  void editSprite();
  void editPhysics();
  void browseSprites();
  void selectTutorialSprites();
  void selectZembrixSprites();
  void selectSpriteCategory();
  void selectSprite();
  void closeDrawWindow();
  void drawWindowClosed();
  void cloneGround();
  void doneCloning();
  void openPrefabs();
  void addControls();
  void clickToRun();
  void clickToStop();
  void closeBehaviors();
  void closeEntityWin();
  void testGame();
  void complete();
  // Back to step 0, the pointer and the hint cleared.
  void stopRunning();

  // --- parts, readable by the editor and its tests ---
  std::shared_ptr<platform::display::DisplayObject> hint;
  std::shared_ptr<platform::display::Sprite> screen;
  std::shared_ptr<platform::display::Sprite> pointer;
  std::shared_ptr<com::corvix::components::Label> hintText;
  std::shared_ptr<com::corvix::components::Label> hintText2;
  std::shared_ptr<platform::display::DropShadowFilter> shadowFilter;
  std::shared_ptr<PointerShape> pointerShape;
  PointerData currentPointer;
  std::optional<PointerData> pendingPointer;
  std::map<std::string, std::weak_ptr<platform::display::DisplayObject>> targets;
  std::shared_ptr<PopUp> popUp;
  std::shared_ptr<com::corvix::components::RadioButton> tutGame;
  std::shared_ptr<com::corvix::components::RadioButton> emptyGame;
  std::shared_ptr<platform::display::Sprite> emptyPicture;
  std::shared_ptr<platform::display::Sprite> tutorialPicture;

 private:
  // The labels need the tutorial as their parent: built once it is shared.
  void buildLayers();
  // Moves from the first pair whose required step is the current one; false when none is.
  bool advance(std::initializer_list<std::pair<std::int32_t, std::int32_t>> pairs);
  // Sets and draws the tabled pointer of the current step.
  void pointAtStep();
  // A registered part, or the editor's toolbar button of that name.
  std::shared_ptr<platform::display::DisplayObject> findTarget(const std::string& name) const;
  void moveTo(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent);
  // The parent left for the overlay (the grid), to come back to.
  std::weak_ptr<platform::display::DisplayObjectContainer> home_;
  void afterWindowOpened(const char* name, const std::shared_ptr<platform::display::DisplayObject>& window,
                         void (Tutorial::*step)());
};

}  // namespace ui
