#pragma once
// Shared by the fuzz targets that edit a behaviour graph: a class holding two linked blocks, kept on its
// workbench from input to input, and the check that every link left joins two live blocks.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FuzzSupport.hpp"
#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/shell/Editor.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/net/Network.hpp"
#include "platform/system/Resets.hpp"
#include "widgets/AssetLoader.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/Style.hpp"

namespace fuzz {

[[noreturn]] inline void behaviorFail(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// A class whose graph holds two logic gates, the first's output linked to the second's first input.
inline std::shared_ptr<core::EntityClass> twoLinkedBlocks(const char* target) {
  constexpr const char* kGraph = R"({"id":5,"version":1,"data":{"behavior":{"v":"2","nodes":[
    {"id":"AAAA1","behaviorType":"logic.logic.Gate","x":0,"y":0,"inputCount":2,"outputCount":1},
    {"id":"BBBB1","behaviorType":"logic.logic.Gate","x":200,"y":0,"inputCount":2,"outputCount":1}],
    "links":[{"input_id":"BBBB1i0","output_id":"AAAA1o0"}]}}})";
  auto cls = core::EntityClass::create(1);
  cls->addBehaviorsFromJSON(*platform::dynamic::Json::parse(kGraph));
  const auto component = cls->behaviors();
  if (component->nodes.size() != 2 || component->links.size() != 1) behaviorFail(target, "fixture graph not built");
  return cls;
}

inline void expectLiveLinks(const char* target, const model::BehaviorComponent& component) {
  for (const auto& link : component.links)
    if (!link->input || !link->output || !link->input->node || !link->output->node ||
        link->input->node->get_cleaned() || link->output->node->get_cleaned())
      behaviorFail(target, "link to a cleaned block");
}

inline std::string pngOf(int width, int height) {
  platform::display::BitmapData square(width, height, true, 0xFF808080);
  const auto bytes = square.encode(square.get_rect());
  return {bytes.begin(), bytes.end()};
}

// The labels' bitmap font as the editor's package holds it, its page a grey square: a label whose font fails to
// load fetches it, retries and queues an alert, each time one is made.
inline void packageLabelFont(Package& package) {
  // Printable ASCII in 8 × 12 cells, 16 to a row.
  const std::string font = com::corvix::components::Style::BITMAP_FONT;
  std::string xml = "<?xml version=\"1.0\"?><font><info face=\"" + font +
                    "\" size=\"12\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"0\""
                    " aa=\"1\" padding=\"0,0,0,0\" spacing=\"2,2\"/><common lineHeight=\"14\" base=\"11\""
                    " scaleW=\"128\" scaleH=\"72\" pages=\"1\" packed=\"0\"/>"
                    "<pages><page id=\"0\" file=\"" + font + ".png\"/></pages><chars count=\"95\">";
  for (int c = 32; c < 127; ++c) {
    const std::string letter = c == '"' ? "&quot;" : c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, char(c));
    xml += "<char id=\"" + std::to_string(c) + "\" x=\"" + std::to_string((c - 32) % 16 * 8) + "\" y=\"" +
           std::to_string((c - 32) / 16 * 12) + "\" width=\"7\" height=\"11\" xoffset=\"0\" yoffset=\"0\"" +
           " xadvance=\"8\" page=\"0\" chnl=\"15\" letter=\"" + letter + "\"/>";
  }
  xml += "</chars></font>";
  package.write(util::AssetLoader::packagedId(ui::BitmapLabel::fontPath(font, "png")), pngOf(128, 72),
                platform::assets::AssetType::IMAGE);
  package.write(ui::BitmapLabel::packagedDefinitionId(ui::BitmapLabel::definitionUrl(font)), xml);
}

// The behaviour window's button icons and the labels' font as the editor's package holds them, as grey squares:
// each icon that fails to load is fetched, retried and queued for an alert every time its button is made.
inline Package& behaviorIcons() {
  static auto& package = *[] {
    auto* p = new Package;
    const std::string icon = pngOf(16, 16);
    const auto add = [&](const std::string& name) {
      p->write(util::AssetLoader::packagedId("/assets/icons/behaviors/16px/" + name + ".png"), icon,
               platform::assets::AssetType::IMAGE);
    };
    for (const auto& section : ui::BehaviorPalette::paletteSections())
      for (const auto& entry : section.entries) add(entry.icon);
    for (const char* name : {"add", "arrow_down", "arrow_up", "chart_organisation"}) add(name);
    // The blocks' own: the fixture's gates and a placed bundle's.
    for (const char* path : {"/assets/icons/behaviors/AND.png", "/assets/icons/behaviors/chart_organisation.png",
                             "/assets/icons/arrow-u-up-left.png", "/assets/icons/arrow-u-up-right.png"})
      p->write(util::AssetLoader::packagedId(path), icon, platform::assets::AssetType::IMAGE);
    packageLabelFont(*p);
    return p;
  }();
  return package;
}

// The graph before an edit: its saved form, how many edits are in effect, its blocks.
struct GraphBefore {
  explicit GraphBefore(const model::BehaviorComponent& component)
      : GraphBefore(component, platform::dynamic::Json::stringify(component.document())) {}
  // With the saved form known already: a kept bench starts every input from its fresh graph.
  GraphBefore(const model::BehaviorComponent& component, std::string saved)
      : document(std::move(saved)), edits(component.history->get_position()) {
    for (const auto& node : component.nodes) blocks.insert(node.get());
  }
  bool keptEveryBlock(const model::BehaviorComponent& component) const {
    std::size_t kept = 0;
    for (const auto& node : component.nodes) kept += blocks.count(node.get());
    return kept == blocks.size();
  }
  std::string document;
  std::size_t edits;
  std::unordered_set<const logic::Node*> blocks;
};

// The class of two linked blocks on its open workbench (and, for `withWindow`, in the behaviour window), kept
// for the process: building and drawing them took most of an input's time, and an input only adds to the graph.
// After each input what it added goes again the way a refused paste takes its additions out (new links and
// blocks cleaned, new bundle levels removed, the history put back); when the input made a bundle (whose level
// leaves references behind that only a reset lets go of), or the graph, its level list, the history or the view
// then differ from the fresh bench in any way, the bench is built again from scratch, so every input starts
// from the same state and a finding replays from its input alone. A fresh bench first takes two empty inputs:
// the first inputs fill the caches of what the road loads (pictures that fail, the retry of each), which the
// allocation balance of a later input would otherwise count.
class KeptBench {
 public:
  using Feed = void (*)(KeptBench& bench, std::string_view input);
  KeptBench(const char* target, bool withWindow, Feed feed) : target_(target), withWindow_(withWindow), feed_(feed) {
    Editor::install();  // as the program does before anything of the editor is made; the resets leave it
    build();
  }
  KeptBench(const KeptBench&) = delete;
  KeptBench& operator=(const KeptBench&) = delete;

  const char* target() const { return target_; }
  model::BehaviorComponent& component() const { return *cls_->behaviors(); }
  const std::shared_ptr<ui::Workbench>& workbench() const { return workbench_; }
  const std::shared_ptr<ui::BehaviorWindow>& window() const { return window_; }
  // The graph's saved form at the start of every input (run() rebuilds the bench when an input leaves it other).
  const std::string& freshDocument() const { return fresh_.document; }

  // Feeds one input, then takes out what it added; rebuilds the bench when that leaves it other than fresh.
  void run(std::string_view input) {
    savedFresh_ = false;
    feed_(*this, input);
    const bool addedNothing = addsNothing();
    if (!takeBack() || !(state(savedFresh_ && addedNothing) == fresh_)) {
      teardown();
      build();
    }
  }

  // Told by a feed that saw the graph's saved form as fresh after its edit: when the input added nothing either,
  // taking back changes no saved field, and the bench's check takes that form rather than writing it out again
  // (which took a tenth of an input's time).
  void savedFormIsFresh() { savedFresh_ = true; }

 private:
  struct State {
    std::unordered_set<const logic::Node*> blocks;
    std::unordered_set<const logic::Link*> links;
    std::unordered_set<std::string> levels;
    model::BehaviorHistory::Mark history;
    std::string document;
    const ui::Workbench* focus = nullptr;
    std::size_t stack = 0, canvas = 0;
    double x = 0, y = 0, scale = 0;
    bool operator==(const State& o) const {
      return blocks == o.blocks && links == o.links && levels == o.levels &&
             history.histIdx == o.history.histIdx && history.history.size() == o.history.history.size() &&
             document == o.document && focus == o.focus && stack == o.stack && canvas == o.canvas && x == o.x &&
             y == o.y && scale == o.scale;
    }
  };

  State state(bool savedFormKnown = false) const {
    State s;
    const auto& c = component();
    for (const auto& node : c.nodes) s.blocks.insert(node.get());
    for (const auto& link : c.links) s.links.insert(link.get());
    for (const auto& [id, graph] : logic::Graph::get_registry()) s.levels.insert(id);
    s.history = c.history->mark();
    s.document = savedFormKnown ? fresh_.document : platform::dynamic::Json::stringify(c.document());
    const auto focus = ui::Workbench::get_inFocus();
    s.focus = focus.get();
    s.stack = ui::Workbench::stack().size();
    if (focus) {
      s.canvas = static_cast<std::size_t>(focus->get_numChildren());
      s.x = focus->get_x();
      s.y = focus->get_y();
      s.scale = focus->get_scaleX();
    }
    return s;
  }

  // What the next frame does after an edit: pictures that loaded are handed over, and queued widgets are
  // drawn, letting go of the ones taken off the screen. A picture not packaged here that failed twice would
  // raise an alert some seconds later, on a clock that never moves.
  static void settle() {
    while (platform::net::pump() > 0) {
    }
    util::AssetLoader::cancelAlerts();
    com::corvix::components::Component::drawAll();
  }

  static bool anyMarked(const ui::Workbench& wb) {
    const auto level = wb.get_graph();
    if (!level) return false;
    for (const auto& node : level->nodes)
      if (const auto view = wb.viewOf(*node); view && (view->selected || (view->sprite && view->sprite->get_alpha() != 1)))
        return true;
    return false;
  }

  // No block, link, level or edit beyond the fresh bench's.
  bool addsNothing() const {
    const auto& c = component();
    if (c.nodes.size() != fresh_.blocks.size() || c.links.size() != fresh_.links.size() ||
        logic::Graph::get_registry().size() != fresh_.levels.size() || c.history->histIdx != fresh_.history.histIdx ||
        c.history->history.size() != fresh_.history.history.size())
      return false;
    for (const auto& node : c.nodes)
      if (!fresh_.blocks.count(node.get())) return false;
    for (const auto& link : c.links)
      if (!fresh_.links.count(link.get())) return false;
    return true;
  }

  // Takes out what the input added; false when it made a bundle.
  bool takeBack() {
    settle();
    auto& c = component();
    std::vector<logic::LinkPtr> newLinks;
    for (const auto& link : c.links)
      if (!fresh_.links.count(link.get())) newLinks.push_back(link);
    std::vector<logic::NodePtr> newBlocks;
    for (const auto& node : c.nodes)
      if (!fresh_.blocks.count(node.get())) newBlocks.push_back(node);
    for (const auto& link : newLinks)
      if (!link->get_cleaned()) link->cleanup();
    for (const auto& node : newBlocks)
      if (!node->get_cleaned()) node->cleanup();
    std::vector<std::string> newLevels;
    for (const auto& [id, graph] : logic::Graph::get_registry())
      if (!fresh_.levels.count(id)) newLevels.push_back(id);
    for (const auto& id : newLevels) logic::Graph::removeByGroupId(id);
    c.history->restore(fresh_.history);
    // The registers remember where each block and link that left stood, for an undo that brings it back: with
    // the input's edits forgotten, so are those places.
    model::NodeRegister blocks;
    for (const auto& node : c.nodes) blocks.insert(node);
    c.nodes = std::move(blocks);
    model::LinkRegister links;
    for (const auto& link : c.links) links.insert(link);
    c.links = std::move(links);
    // Deselecting draws every block again: only done when the input left one selected or dimmed.
    if (const auto wb = ui::Workbench::get_inFocus(); wb && anyMarked(*wb)) wb->selection.deselectAll();
    settle();
    // Drawing the next link drops the pins of the blocks gone from the level's lists, and the next look at the
    // blocks with start state drops the gone ones from theirs.
    ui::NodePointer::reenableAllPorts();
    (void)logic::Node::registered();
    return newLevels.empty();
  }

  void build() {
    platform::system::Resets::runAll();
    if (withWindow_ && !behaviorIcons().install()) behaviorFail(target_, "icons not installed");
    if (withWindow_) RunState::overlay = std::make_shared<platform::display::Sprite>();
    cls_ = twoLinkedBlocks(target_);
    if (withWindow_) {
      window_ = ui::BehaviorWindow::open(cls_);
      if (!window_) behaviorFail(target_, "no window");
      workbench_ = ui::Workbench::get_inFocus();
    } else {
      workbench_ = ui::Workbench::of(cls_->graph);
      ui::Workbench::push(workbench_);
    }
    if (!workbench_ || ui::Workbench::get_inFocus() != workbench_) behaviorFail(target_, "no workbench in focus");
    settle();
    fresh_ = state();
    for (int i = 0; i < 2; ++i) {
      feed_(*this, {});
      takeBack();
    }
    if (!(state() == fresh_)) behaviorFail(target_, "an empty input changed the bench");
  }

  void teardown() {
    if (window_) window_->close();
    ui::Workbench::popAll();
    component().cleanup();
    window_ = nullptr;
    workbench_ = nullptr;
    cls_ = nullptr;
    platform::system::Resets::runAll();
  }

  const char* target_;
  bool withWindow_;
  bool savedFresh_ = false;  // the feed saw the fresh saved form after its edit
  Feed feed_;
  std::shared_ptr<core::EntityClass> cls_;
  std::shared_ptr<ui::Workbench> workbench_;
  std::shared_ptr<ui::BehaviorWindow> window_;
  State fresh_;
};

// The process's bench, never destroyed: the exit handlers would tear its windows down after statics they use.
inline KeptBench& keptBench(const char* target, bool withWindow, KeptBench::Feed feed) {
  static auto& bench = *new KeptBench(target, withWindow, feed);
  return bench;
}

}  // namespace fuzz
