#pragma once
// What the behaviour graph and its live highlighting tell the editor, and ask of it. The editor installs its
// side once at start-up (editor/shell/Editor); a run that only plays has none, and then every call below does
// nothing: no level is open, nothing is drawn or lit. Like the class registry it is wiring, not state: the
// resets leave it alone.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Hooks.hpp"
#include "logic/Graph.hpp"
#include "platform/dynamic/Dynamic.hpp"

namespace logic {

class IGraphEditor {
 public:
  virtual ~IGraphEditor() = default;

  // --- levels ---
  // The level open on screen, or null.
  virtual GraphPtr inFocus() const { return nullptr; }
  // A bundle asks to show its inside, or to close it when it is the level on screen.
  virtual void open(const GraphPtr& graph) { (void)graph; }
  virtual void close(const GraphPtr& graph) { (void)graph; }
  virtual void closeProps() {}
  // `force`: every link's band is computed again (its blocks were moved without a drag).
  virtual void renderLinks(const Graph& graph, bool force = false) { (void)graph, (void)force; }
  virtual void graphCleaned(Graph& graph) { (void)graph; }
  // A block leaves a level: the pictures of its links leave that level's canvas. Null: a block the level
  // does not hold was asked to leave.
  virtual void nodeLeft(Graph& graph, const Node* node) { (void)graph, (void)node; }
  // A block went from one level to another (null: from none); its picture and its links' follow.
  virtual void nodeMoved(Node& node, Graph* from, Graph& to) { (void)node, (void)from, (void)to; }
  // The bundle library changed.
  virtual void libraryChanged() {}
  // The edit history replaced a block's state: its open settings pop-up goes without writing back.
  virtual void resetProps(Node& node) { (void)node; }
  // The edit history bundles blocks again on the level's canvas, as the selection menu does: the new bundle
  // (under `id`), with the records of the links it replaced in `linkRecords`; null without an editor.
  virtual NodePtr bundle(const GraphPtr& graph, const std::vector<NodePtr>& blocks, platform::Dynamic& linkRecords,
                         const std::optional<std::string>& id) {
    return (void)graph, (void)blocks, (void)linkRecords, (void)id, nullptr;
  }

  // --- blocks ---
  // Whether the block has a picture.
  virtual bool drawn(const Node& node) const { return (void)node, false; }
  // Whether the block's picture is already on a canvas.
  virtual bool onCanvas(const Node& node) const { return (void)node, false; }
  // (Re)builds the block's picture.
  virtual void draw(Node& node) { (void)node; }
  virtual void nodeCleaned(Node& node) { (void)node; }
  virtual void nodePlaced(Node& node) { (void)node; }
  // The title on the block's face, with its colour when it changes.
  virtual void showTitle(Node& node, const std::string& text, std::optional<std::uint32_t> color) {
    (void)node, (void)text, (void)color;
  }
  virtual void showStatus(Node& node, const std::string& text) { (void)node, (void)text; }
  // The block validated: its error bubble opens with `errorMessage`, or closes without one.
  virtual void showErrors(Node& node) { (void)node; }
  // The notes changed; true when an open notes bubble closed with that.
  virtual bool notesChanged(Node& node) { return (void)node, false; }

  // --- ports and links ---
  // Shows a pin's label (left of an output pin when `leftOfPin`); false when the pin has no label drawn.
  virtual bool showPortLabel(Port& port, const std::string& text, bool leftOfPin) {
    return (void)port, (void)text, (void)leftOfPin, false;
  }
  // Recolours a pin: with the given colour, or none for the colour of its data type.
  virtual void pinColor(Port& port, std::optional<std::int32_t> color) { (void)port, (void)color; }
  virtual void portRemoved(Port& port) { (void)port; }
  virtual void linkCleaned(Link& link) { (void)link; }
  // Live mode: the value shown at the middle of the link.
  virtual void indicateNumber(Link& link, double value) { (void)link, (void)value; }
  virtual void indicateString(Link& link, const std::string& text) { (void)link, (void)text; }

  // --- live mode ---
  // Whether the block is drawn on a level on screen (only those show signals on their links).
  virtual bool showsLive(const Node& node) const { return (void)node, false; }
  // The block's face, or the link and its pins, lit by a signal (or plain again).
  virtual void lightNode(Node& node, bool on) { (void)node, (void)on; }
  virtual void lightLink(Link& link, bool on) { (void)link, (void)on; }
  // Whether the link has a picture (was made renderable).
  virtual bool linkDrawn(const Link& link) const { return (void)link, false; }
  // Moves the link's texture one step along it.
  virtual void scrollLink(Link& link) { (void)link; }
  // The level on screen drawn again; `force`: its links' geometry too (a block moves in live play).
  virtual void renderLive(bool force) { (void)force; }
};

struct GraphHooks : Hooks<IGraphEditor> {
  // The installed editor, else one that does nothing.
  static IGraphEditor& editor() { return get(); }
};

}  // namespace logic
