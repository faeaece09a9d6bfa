#pragma once
// The shared headless renderer for benchmarks that draw frames; a machine without headless OpenGL skips them.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>

#include "base/RunState.hpp"
#include "editor/shell/Editor.hpp"
#include "platform/assets/Assets.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/Renderer.hpp"

namespace benchsupport {

inline platform::render::Renderer* headlessRenderer(benchmark::State& state) {
  auto* gl = platform::render::HeadlessGL::shared();
  if (!gl || !gl->makeCurrent()) {
    state.SkipWithError("no headless OpenGL");
    return nullptr;
  }
  return &gl->renderer();
}

// One frame as the window draws it: the stage rendered and copied to the screen (headless, there is none to
// copy to). Waits for the GPU, so a software rasteriser's work counts too.
inline void windowFrame(platform::render::Renderer& renderer, const platform::display::Stage& stage) {
  renderer.renderStage(stage, static_cast<int>(stage.get_stageWidth()), static_cast<int>(stage.get_stageHeight()));
  glFinish();
}

// A 1280 x 720 stage for the editor's windows, the editor installed and the packaged game beside the benchmarks
// as the asset library (its pictures: a game without a screenshot, the rows' bin).
inline std::shared_ptr<platform::display::Stage> editorStage() {
  Editor::install();
  platform::assets::Assets::init(MOBRA_BUILD_DIR);
  RunState::WIDTH = 1280;
  RunState::HEIGHT = 720;
  return platform::display::Stage::create(1280, 720);
}

// The overlay the editor's pop-ups go on, added to the stage.
inline std::shared_ptr<platform::display::Sprite> overlayOn(platform::display::Stage& stage) {
  auto overlay = std::make_shared<platform::display::Sprite>();
  stage.addChild(overlay);
  RunState::overlay = overlay;
  return overlay;
}

}  // namespace benchsupport
