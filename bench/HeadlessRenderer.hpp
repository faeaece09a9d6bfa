#pragma once
// The shared headless renderer for benchmarks that draw frames; a machine without headless OpenGL skips them.
#include <benchmark/benchmark.h>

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

}  // namespace benchsupport
