#pragma once
// The shared headless renderer for benchmarks that draw frames; a machine without headless OpenGL skips them.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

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

}  // namespace benchsupport
