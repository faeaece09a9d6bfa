#pragma once
// A stack of titled sections in a vertical box. Each section is a plain window, shown as its title bar
// alone or open with its body below. A press on a title opens that section and closes the others (or, in
// toggle mode, opens or closes it alone); a section tied to a callback runs the callback instead.
// Every section is as tall as the accordion less the closed sections' title bars, so with one section
// open the stack is exactly as tall as the accordion.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/components/Component.hpp"

namespace platform::events {
class Event;
}

namespace com::corvix::components {

class VBox;
class WindowComponent;

class Accordion : public Component {
 public:
  // A section tied to a function that runs in place of opening it. The section is held weakly: a
  // callback never keeps a window alive.
  struct Callback {
    std::weak_ptr<WindowComponent> section;
    std::function<void()> fn;
  };

  // Starts at 100 × 120 with no sections.
  static std::shared_ptr<Accordion> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, bool autoSize = true);
  explicit Accordion(bool autoSize);  // use create()

  std::shared_ptr<WindowComponent> addWindow(const std::string& title);
  // The index is clamped to 0 … number of sections. Every added section makes the accordion shorter by
  // the title bars of the sections before it: owners set the size once the sections are in.
  std::shared_ptr<WindowComponent> addWindowAt(const std::string& title, int index);
  // Replaces an earlier callback of the same section.
  void addCallback(const std::shared_ptr<WindowComponent>& section, std::function<void()> fn);
  // The first open section, or none.
  std::shared_ptr<WindowComponent> getOpenWindow() const;
  // None outside the list.
  std::shared_ptr<WindowComponent> getWindowAt(int index) const;
  int getWindowCount() const { return static_cast<int>(_windows.size()); }
  std::int32_t getWindowHeight() const;
  void closeAll();

  // Lays the sections out at once. A width that is not a number from 0 to SlicedRect::kMaxSize, or a
  // height that is not a number within ±kMaxSize, is traced and ignored (the accordion's own height may go
  // below zero as sections are added; the sections never do).
  void setSize(double w, double h) override;
  double set_width(double w) override;
  double set_height(double h) override;
  // Does not call the base draw: the redraw pass clears the flag itself.
  void draw() override;
  // A section's title was pressed; the owner hears "select" from the accordion afterwards.
  void onWindowSelect(platform::events::Event& event);

  const std::shared_ptr<VBox>& get_vbox() const { return _vbox; }
  const std::vector<std::shared_ptr<WindowComponent>>& get_windows() const { return _windows; }
  double get_winWidth() const { return _winWidth; }
  double get_winHeight() const { return _winHeight; }

  bool autoSize = true;
  std::vector<Callback> callbacks;
  std::int32_t categoryH = 20;
  std::int32_t categoryMargin = 5;
  bool categoryToggle = false;

 protected:
  void init() override;
  void addChildren() override;

  std::vector<std::shared_ptr<WindowComponent>> _windows;
  double _winWidth = 100;
  double _winHeight = 100;
  std::shared_ptr<VBox> _vbox;

 private:
  // The section's height for an accordion of height h.
  double sectionHeight(double h) const;
  const Callback* callbackOf(const std::shared_ptr<WindowComponent>& section) const;
};

}  // namespace com::corvix::components
