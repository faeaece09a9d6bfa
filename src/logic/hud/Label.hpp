#pragma once
// The Label block: one line (or wrapped block) of text in a bitmap font on the game screen. The settings give
// the text shown after every reset; a signal on "value" replaces what is shown (not the setting), "alpha",
// "x" and "y" set its opacity and position, and every signal goes on through the output of the same index.
// The component is a bitmap label, one per block of a class, built and removed by the entity class.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/hud/UINode.hpp"

namespace bitmapFont {
class BitmapFont;
}
namespace ui {
class BitmapLabel;
}

namespace logic::hud {

class Label : public UINode {
 public:
  static constexpr const char* DEFAULT_FONT = "oduda";
  // Older fonts drawn at a larger scale factor; only older saved records name them.
  static constexpr std::array<std::string_view, 9> deprecatedFonts = {
      "benfranklin", "blackmoor", "cracked", "dialog", "harrington", "marker", "menlo", "playbill", "typewriter"};
  static constexpr double kScaleFactor = 0.05;
  static constexpr double kDeprecatedScaleFactor = 0.2;
  // Every label component that exists, in the order they were made (a screenshot takes them off the layer).
  static std::vector<std::shared_ptr<ui::BitmapLabel>> bmLabelCache;

  static constexpr bool resetOnToggleMode = true;
  Label(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void createComponent() override;
  void destroyComponent() override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  const NodePropertyTable& properties() const override;

  // Once the component's text field exists: back to the stored position, and an opacity that came early.
  void fontReadyCallback(const std::shared_ptr<bitmapFont::BitmapFont>& font);
  // The component as a bitmap label; null when there is none.
  std::shared_ptr<ui::BitmapLabel> label() const;
  bool compOK() const { return label() != nullptr; }
  // Size of the bitmap label per unit of `scale`.
  double scaleFactor() const;

  // --- settings: each goes to the component at once when it exists ---
  const std::optional<std::string>& get_text() const { return _initialText; }
  std::optional<std::string> set_text(const std::optional<std::string>& value);
  std::int32_t get_textColor() const { return static_cast<std::int32_t>(_textColor & 0xFFFFFFu); }
  std::int32_t set_textColor(std::int32_t value);
  std::int32_t get_borderColor() const { return _borderColor; }
  std::int32_t set_borderColor(std::int32_t value);
  const std::optional<std::string>& get_borderStyle() const { return _borderStyle; }
  std::optional<std::string> set_borderStyle(const std::optional<std::string>& value);
  std::int32_t get_borderSize() const { return _borderSize; }
  std::int32_t set_borderSize(std::int32_t value);
  const std::optional<std::string>& get_fontName() const { return _fontName; }
  std::optional<std::string> set_fontName(const std::optional<std::string>& value);
  std::int32_t get_scale() const { return _scale; }
  std::int32_t set_scale(std::int32_t value);
  const std::string& get_textAlign() const { return _textAlign; }
  std::string set_textAlign(const std::string& value);
  std::int32_t get_maxWidth() const { return _maxWidth; }
  std::int32_t set_maxWidth(std::int32_t value);

  // "version" as saved: a value that is not a number is traced and read as 0.
  platform::Dynamic get_savedVersion() const;
  platform::Dynamic set_savedVersion(const platform::Dynamic& value);

  std::weak_ptr<core::Entity> cachedEntity;
  // An opacity waiting for the text field; -1: none. Kept across resets and rebuilt components.
  double pendingAlpha = -1;
  // Above 1: output 0 carries Text.
  std::int32_t version = 1;

 private:
  std::optional<std::string> _initialText = std::string("Label");
  std::uint32_t _textColor = 0;
  std::int32_t _borderColor = 0;
  std::optional<std::string> _borderStyle;
  std::int32_t _borderSize = 0;
  std::optional<std::string> _fontName = std::string(DEFAULT_FONT);
  std::int32_t _scale = 10;
  std::string _textAlign = "left";
  std::int32_t _maxWidth = 0;
};

}  // namespace logic::hud
