#pragma once
// The leaderboard table a running game shows over its level: one page of rows (rank, avatar and name,
// score), a bar of four page buttons and, while a score waits and nobody is signed in, "Submit your Score".
// The Leaderboard block keeps one for the whole game, feeds it rows and shows and hides it. Its own web
// requests come only around a log-in (publish the waiting score, then reload the listing); a failed one is
// traced and closes the window. In the editor it previews twelve built-in rows instead.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dynamic/Dynamic.hpp"
#include "platform/geom/ColorTransform.hpp"
#include "widgets/SimpleSprite.hpp"
#include "widgets/UITheme.hpp"

namespace com::corvix::components {
class NineSlice;
class SlicedRect;
}  // namespace com::corvix::components
namespace platform::display {
class Bitmap;
}
namespace platform::events {
class Event;
}
namespace server {
class RESTClient;
}
namespace util {
class AssetLoader;
}
namespace ui {
class AtlasButton;
}

namespace ui::hud {

class Button;
class LoginWindow;

class LeaderboardWindow : public ui::SimpleSprite {
 public:
  static constexpr int MAX_SCORES = 100;
  static constexpr int MAX_DISPLAY_ROWS = 12;
  static constexpr int MIN_DISPLAY_ROWS = 3;
  static constexpr int RADIUS = 8;
  static constexpr int HL_RADIUS = 10;
  static constexpr int MAX_WIDTH = 400;
  static constexpr int CLR_TITLE = 0;
  static constexpr int CLR_TEXT = 2;
  static constexpr int CLR_HL = 3;
  static constexpr int CLR_BG_1 = 4;
  static constexpr int CLR_BG_2 = 5;

  static constexpr const char* DEFAULT_AVATAR_URL = "/assets/icons/leaderboard/default_avatar.png";
  static constexpr const char* BUTTON_ATLAS_URL = "/assets/icons/leaderboard/button_atlas.png";

  static std::shared_ptr<LeaderboardWindow> create(const UITheme::Palette& theme);
  LeaderboardWindow();  // use create()
  ~LeaderboardWindow() override;

  bool get_isOpen() const { return _added; }
  // Ranks (dense, in the given order) and marks the rows, then draws. The rows are the caller's objects,
  // written in place. Null keeps the rows shown; a row without a numeric "score" is traced and left out.
  platform::Dynamic set_data(const platform::Dynamic& value);
  // Rows per page, kept within MIN_DISPLAY_ROWS … MAX_DISPLAY_ROWS; forgets the avatar slots, no redraw.
  std::int32_t set_maxPerPage(std::int32_t value);
  std::int32_t get_maxPerPage() const { return maxPerPage; }
  // Takes the palette; cells already drawn keep their colours until the next draw.
  const UITheme::Palette& set_theme(const UITheme::Palette& value);
  // The palette of a theme id; an unknown id is traced and the palette in use stays.
  bool set_themeId(std::string_view id);
  const UITheme::Palette& get_theme() const { return _theme; }

  void show();
  void hide();
  // Asks for the first MAX_SCORES rows of the listing.
  void reload();
  void publishScore(std::int32_t score);

  // The check field of a score: Base64 of "<user id>-<value>".
  static std::string checkField(std::int32_t userId, std::int32_t value);

  // Rebuilds the whole table from the view size.
  void draw();
  void addButtons(platform::events::Event& e);
  void insertAvatars(platform::events::Event& e);
  void updateButtonState();
  void layout();

  void onStartClick(platform::events::Event* e);
  void onPrevClick(platform::events::Event* e);
  void onHomeClick(platform::events::Event* e);
  void onNextClick(platform::events::Event* e);
  void dataReloadHandler(platform::events::Event& e);
  void dataReloadFail(platform::events::Event& e);
  void dataReloadDone();
  void scoreHandler(platform::events::Event& e);
  void scoreFail(platform::events::Event& e);
  void scoreDone();
  void loginClick(platform::events::Event& e);
  void onLogin(platform::events::Event& e);
  void think(platform::events::Event& e);

  platform::Dynamic data;
  platform::Dynamic demoData;
  std::int32_t maxPerPage = 5;
  std::int32_t pageOffset = 0;
  bool dirty = false;
  bool needsRedraw = false;
  double fetchedAt = 0;
  bool reverse = false;
  bool fade = false;
  std::optional<double> xPos;
  std::optional<double> yPos;
  std::int32_t homePage = -1;
  std::shared_ptr<com::corvix::components::NineSlice> _bgColorPrimary9s;
  std::shared_ptr<com::corvix::components::NineSlice> _bgColorSecondary9s;
  std::shared_ptr<com::corvix::components::NineSlice> _bgColorHighlight9s;
  std::optional<platform::geom::ColorTransform> _buttonXform;
  bool _added = false;
  UITheme::Palette _theme{};

  struct AvatarSlot {
    std::optional<std::string> url;
    std::shared_ptr<platform::display::Bitmap> bitmap;
  };
  std::vector<AvatarSlot> _avatars;
  std::shared_ptr<util::AssetLoader> _defaultLoader;
  std::shared_ptr<util::AssetLoader> _avatarLoader;
  std::shared_ptr<ui::SimpleSprite> buttonBar;
  std::shared_ptr<com::corvix::components::SlicedRect> hlRect;
  std::shared_ptr<ui::AtlasButton> startBtn, prevBtn, homeBtn, nextBtn;
  std::int32_t _lastGameWidth = 0;
  std::int32_t _lastGameHeight = 0;
  double gameWidthOuter = 0;
  std::shared_ptr<LoginWindow> loginWindow;
  std::shared_ptr<Button> loginBtn;
  std::shared_ptr<server::RESTClient> scoreClient;
  std::shared_ptr<server::RESTClient> reloadClient;

 private:
  // The rows drawn: the demo rows in the editor, else the data.
  const platform::Dynamic& rows() const;
  // Cells and labels of one drawn row; advances y.
  void drawRow(const platform::Dynamic& row, std::size_t slot, int& x, int& y);
  void drawFooter(int x, int y);
  void addCell(const std::shared_ptr<com::corvix::components::NineSlice>& slices, int width, int x, int y,
               double alpha);
  // The geometry of the last draw.
  struct Geometry {
    int G = 0, W = 0, P = 0, H = 0, C1 = 0, C2 = 0, C3 = 0, F = 0, T = 0;
  } _g;
};

}  // namespace ui::hud
