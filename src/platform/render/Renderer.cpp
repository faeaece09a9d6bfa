#include "platform/render/Renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/RendererState.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace platform::render {

namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texCoord;
layout(location = 2) in float a_alpha;
layout(location = 3) in vec4 a_colorMultiplier;
layout(location = 4) in vec4 a_colorOffset;
uniform mat4 u_projection;
out vec2 v_texCoord;
out float v_alpha;
out vec4 v_colorMultiplier;
out vec4 v_colorOffset;
void main() {
  v_texCoord = a_texCoord;
  v_alpha = a_alpha;
  v_colorMultiplier = a_colorMultiplier;
  v_colorOffset = a_colorOffset;
  gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

// Textures hold premultiplied colour; the colour transform works on straight colour, so the
// texel is divided out, transformed and clamped (straightTexel); the programs multiply it back.
constexpr const char* kFragmentHead = R"(#version 330 core
in vec2 v_texCoord;
in float v_alpha;
in vec4 v_colorMultiplier;
in vec4 v_colorOffset;
uniform sampler2D u_texture;
out vec4 fragColor;
vec4 straightTexel() {
  vec4 c = texture(u_texture, v_texCoord);
  if (c.a > 0.0) c.rgb /= c.a;
  c = clamp(c * v_colorMultiplier + v_colorOffset, 0.0, 1.0);
  c.a *= clamp(v_alpha, 0.0, 1.0);
  return c;
}
)";

constexpr const char* kFragmentMain = R"(
uniform int u_blendFix;
uniform float u_alphaTest;
void main() {
  vec4 c = straightTexel();
  if (c.a < u_alphaTest) discard;
  c.rgb *= c.a;
  if (u_blendFix == 1) c.rgb += vec3(1.0 - c.a);
  else if (u_blendFix == 2) c.rgb = vec3(c.a);
  else if (u_blendFix == 3) c.rgb += vec3(0.5 * (1.0 - c.a));
  fragColor = c;
}
)";

// The common draw, with no colour transform, blend fix or alpha test: the premultiplied texel faded, in
// place of straightTexel's division and clamps (a software rasteriser spends most of a frame here). A
// texel brighter than its alpha is clamped as straightTexel clamps it.
constexpr const char* kPlainFragment = R"(#version 330 core
in vec2 v_texCoord;
in float v_alpha;
uniform sampler2D u_texture;
out vec4 fragColor;
void main() {
  vec4 c = texture(u_texture, v_texCoord);
  c.rgb = min(c.rgb, vec3(c.a));
  fragColor = c * clamp(v_alpha, 0.0, 1.0);
}
)";

// Modes fixed-function blending cannot express, on straight colour, with a copy of the target under
// the draw as the backdrop: 4 difference, 5 overlay, 6 hard light. Blending is off; this is the
// result. A program of its own, so that the common draws do not pay for the backdrop.
constexpr const char* kBackdropMain = R"(
uniform int u_blendFix;
uniform sampler2D u_backdrop;
uniform vec4 u_backdropMap;  // xy: the copied region's origin in target pixels, zw: 1 / its texture's size
void main() {
  vec4 c = straightTexel();
  vec4 d = texture(u_backdrop, (gl_FragCoord.xy - u_backdropMap.xy) * u_backdropMap.zw);
  vec3 b = d.a > 0.0 ? d.rgb / d.a : vec3(0.0);
  vec3 mixed;
  if (u_blendFix == 4) {
    mixed = abs(b - c.rgb);
  } else {
    vec3 lo = 2.0 * c.rgb * b;
    vec3 hi = 1.0 - 2.0 * (1.0 - c.rgb) * (1.0 - b);
    mixed = mix(hi, lo, vec3(lessThanEqual(u_blendFix == 5 ? b : c.rgb, vec3(0.5))));
  }
  // Source over the backdrop with the mixed colour where both are: where one side is transparent
  // the other shows as it is.
  fragColor = vec4(c.a * (1.0 - d.a) * c.rgb + d.a * (1.0 - c.a) * b + c.a * d.a * mixed,
                   c.a + d.a * (1.0 - c.a));
}
)";

// The text may come in two parts, read as one.
GLuint compile(GLenum type, const char* text, const char* rest = "") {
  GLuint s = glCreateShader(type);
  const char* parts[2] = {text, rest};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    TRACE(std::string("ERROR - the renderer's shader did not compile: ") + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(GLuint vs, GLuint fs) {
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  if (!ok) {
    char log[1024] = {0};
    glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
    TRACE(std::string("ERROR - the renderer's program did not link: ") + log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void destroyTarget(OffscreenTarget& t) {
  if (t.fbo) {
    GLuint id = t.fbo;
    glDeleteFramebuffers(1, &id);
  }
  if (t.stencil) {
    GLuint id = t.stencil;
    glDeleteRenderbuffers(1, &id);
  }
  t.fbo = t.stencil = 0;
}

// The premultiplied ARGB word a straight ARGB pixel becomes in the target.
std::uint32_t premultiply(std::uint32_t argb, bool transparent) {
  const std::uint32_t a = transparent ? (argb >> 24) : 0xFFu;
  std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  if (a != 0xFF) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Reads the bound framebuffer (rows from the top in our convention) into ARGB straight pixels.
// Pixels that still hold exactly what `original` uploaded keep their original value, so that a draw
// does not round the pixels it did not touch.
void readInto(int width, int height, std::vector<std::uint32_t>& out, bool transparent,
              const std::vector<std::uint32_t>* original = nullptr) {
  out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (original && original->size() != out.size()) original = nullptr;
  // Premultiplied ARGB words straight into the picture, then made straight in place.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint32_t p = out[i];
    if (original && p == premultiply((*original)[i], transparent)) {
      out[i] = (*original)[i];
      continue;
    }
    std::uint32_t a = p >> 24;
    if (a == 255) continue;
    std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (a == 0) {
      r = g = b = 0;
    } else {
      r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
      g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
      b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
    }
    if (!transparent) a = 255;
    out[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

}  // namespace

// --- state ---

RendererState::RendererState(GLContext& ctx) : context(ctx), token(ctx.token()) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (maxSize > 0) maxTextureSize = maxSize;
  clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentHead, kFragmentMain);
  GLuint pfs = compile(GL_FRAGMENT_SHADER, kPlainFragment);
  if (vs && fs) program = link(vs, fs);
  if (vs && pfs) plainProgram = link(vs, pfs);
  for (GLuint shader : {vs, fs, pfs}) {
    if (shader) glDeleteShader(shader);
  }
  if (!program) return;
  uProjection = glGetUniformLocation(program, "u_projection");
  uTexture = glGetUniformLocation(program, "u_texture");
  uBlendFix = glGetUniformLocation(program, "u_blendFix");
  uAlphaTest = glGetUniformLocation(program, "u_alphaTest");
  if (plainProgram) {
    plainProjection = glGetUniformLocation(plainProgram, "u_projection");
    glUseProgram(plainProgram);
    glUniform1i(glGetUniformLocation(plainProgram, "u_texture"), 0);
    glUseProgram(program);
  }
  GLuint ids[2] = {0, 0};
  glGenVertexArrays(1, ids);
  vao = ids[0];
  glGenBuffers(2, ids);
  vbo = ids[0];
  ibo = ids[1];
  display::BitmapData one(1, 1, true, 0xFFFFFFFF);
  white = std::make_shared<Texture>(0, 0);
  white->upload(one);
}

RendererState::~RendererState() {
  for (auto& t : targets) destroyTarget(*t);
  targets.clear();
  white.reset();
  backdrop.reset();
  if (vao) {
    GLuint id = vao;
    glDeleteVertexArrays(1, &id);
  }
  GLuint buffers[2] = {vbo, ibo};
  if (vbo || ibo) glDeleteBuffers(2, buffers);
  if (program) glDeleteProgram(program);
  if (plainProgram) glDeleteProgram(plainProgram);
  if (backdropProgram) glDeleteProgram(backdropProgram);
}

bool RendererState::backdropReady() {
  if (backdropTried) return backdropProgram != 0;
  // Most games never draw with these modes: the program is built by the first draw that does.
  backdropTried = true;
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint bfs = compile(GL_FRAGMENT_SHADER, kFragmentHead, kBackdropMain);
  if (vs && bfs) backdropProgram = link(vs, bfs);
  for (GLuint shader : {vs, bfs}) {
    if (shader) glDeleteShader(shader);
  }
  if (!backdropProgram) return false;
  backdropUniforms.projection = glGetUniformLocation(backdropProgram, "u_projection");
  backdropUniforms.mode = glGetUniformLocation(backdropProgram, "u_blendFix");
  backdropUniforms.map = glGetUniformLocation(backdropProgram, "u_backdropMap");
  glUseProgram(backdropProgram);
  glUniform1i(glGetUniformLocation(backdropProgram, "u_texture"), 0);
  glUniform1i(glGetUniformLocation(backdropProgram, "u_backdrop"), 1);
  return true;
}

OffscreenTarget* RendererState::acquireTarget(int width, int height) {
  for (auto& t : targets) {
    // A texture still held by someone (a cache, a filter's intermediate) is not drawn over.
    if (!t->inUse && t->width == width && t->height == height && t->texture && t->texture.use_count() == 1) {
      t->inUse = true;
      return t.get();
    }
  }
  auto t = std::make_unique<OffscreenTarget>();
  t->width = width;
  t->height = height;
  t->texture = std::make_shared<Texture>(width, height);
  if (!t->texture->valid()) return nullptr;
  t->texture->applySampling(false, false);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  t->fbo = fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture->id(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    TRACE("ERROR - an off-screen target of " + std::to_string(width) + "x" + std::to_string(height) +
          " could not be made");
    destroyTarget(*t);
    return nullptr;
  }
  t->inUse = true;
  targets.push_back(std::move(t));
  return targets.back().get();
}

bool RendererState::attachStencil(OffscreenTarget& t) {
  if (t.stencil) return true;
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  t.stencil = rb;
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width, t.height);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  TRACE("ERROR - no stencil buffer for an off-screen target of " + std::to_string(t.width) + "x" +
        std::to_string(t.height));
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &rb);
  t.stencil = 0;
  return false;
}

bool RendererState::drawsIntoWindow() {
  if (!windowChecked) {
    windowChecked = true;
    GLint bits[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLenum channels[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                                GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
    // A context without a window (surfaceless) has no framebuffer 0 to ask.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
      for (int i = 0; i < 4; ++i) glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, channels[i], &bits[i]);
    // A window of fewer bits, or without alpha, rounds blends otherwise than a target does (Mesa's
    // software renderer: by one level where a draw is partly transparent).
    windowStraight = clipControl && bits[0] >= 8 && bits[1] >= 8 && bits[2] >= 8 && bits[3] >= 8;
  }
  return windowStraight && !windowNeedsTarget;
}

void RendererState::releaseTarget(OffscreenTarget* target) {
  if (target) target->inUse = false;
}

OffscreenTarget* RendererState::targetOf(const TexturePtr& texture) {
  if (!texture) return nullptr;
  for (auto& t : targets) {
    if (t->texture == texture) return t->fbo && !t->inUse ? t.get() : nullptr;
  }
  return nullptr;
}

void RendererState::trimTargets() {
  constexpr std::size_t kKeepFree = 8;
  std::size_t free = 0;
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    auto& t = **it;
    if (t.inUse) continue;
    if (t.held && t.texture.use_count() > 1) continue;  // drawn into again by its holder
    t.held = false;
    // Textures kept by their users live on without the framebuffer; spare ones beyond a few go.
    if (t.texture.use_count() > 1 || ++free > kKeepFree) destroyTarget(t);
  }
  targets.erase(std::remove_if(targets.begin(), targets.end(), [](const auto& t) { return !t->inUse && !t->fbo; }),
                targets.end());
}

// --- renderer ---

Renderer::Renderer(GLContext& context) : state_(std::make_unique<RendererState>(context)) {
  if (!state_->ready()) TRACE("ERROR - the renderer could not start; nothing will be drawn");
}

Renderer::~Renderer() = default;

namespace {
// Said once, not on every frame; said again after a reset.
bool toldNoContext = false;
const system::ResetRegistration resetOfRenderer{"platform::render::Renderer", [] { toldNoContext = false; },
                                                system::Resets::Layer::Platform};
}  // namespace

Renderer* Renderer::current() {
  if (GLContext* ctx = GLContext::current()) return &ctx->renderer();
  HeadlessGL* headless = HeadlessGL::shared();
  if (!headless) {
    if (!toldNoContext) TRACE("ERROR - no OpenGL context: nothing can be drawn off-screen");
    toldNoContext = true;
    return nullptr;
  }
  return &headless->renderer();
}

display::BitmapData::DisplayObjectDrawer Renderer::installBitmapDrawer() {
  return display::BitmapData::setDisplayObjectDrawer(
      [](display::BitmapData& target, const display::DisplayObject& source, const display::BitmapData::DrawParams& p) {
        const geom::ColorTransform* ct = p.colorTransform ? &*p.colorTransform : nullptr;
        const geom::Rectangle* clip = p.clipRect ? &*p.clipRect : nullptr;
        return renderToBitmap(target, source, p.matrix, ct, p.blendMode, clip, p.smoothing);
      });
}

bool Renderer::ready() const { return state_->ready(); }

const RenderStats& Renderer::lastStats() const { return state_->lastStats; }

void Renderer::renderStage(const display::Stage& stage, int drawableWidth, int drawableHeight) {
  if (drawableWidth <= 0 || drawableHeight <= 0) return;
  FrameRequest req;
  req.width = drawableWidth;
  req.height = drawableHeight;
  req.background = 0xFF000000u | stage.get_color();
  req.root = &stage;
  const double sw = stage.get_stageWidth(), sh = stage.get_stageHeight();
  req.matrix = geom::Matrix(sw > 0 ? drawableWidth / sw : 1, 0, 0, sh > 0 ? drawableHeight / sh : 1, 0, 0);
  req.toWindow = true;
  renderFrame(*state_, req, [&](unsigned fbo) {
    // Our rows run from the top, the window's from the bottom: the copy flips them.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, drawableWidth, drawableHeight, 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (state_->windowNeedsTarget) {
      // An erase left the alpha below 1, which a window with alpha would show through where it is composited.
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
  });
}

std::shared_ptr<display::BitmapData> Renderer::renderToNewBitmap(const display::DisplayObject& root, int width,
                                                                 int height, std::uint32_t background) {
  if (width <= 0 || height <= 0 || width > state_->maxTextureSize || height > state_->maxTextureSize) {
    TRACE("ERROR - cannot render into a picture of " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  auto out = std::make_shared<display::BitmapData>(width, height, true, 0);
  FrameRequest req;
  req.width = width;
  req.height = height;
  req.background = background;
  req.root = &root;
  bool drawn = false;
  renderFrame(*state_, req, [&](unsigned) {
    readInto(width, height, out->mutablePixels(), true);
    drawn = true;
  });
  return drawn ? out : nullptr;
}

std::shared_ptr<display::BitmapData> Renderer::screenshot(const display::Stage& stage) {
  const int w = stage.get_stageWidth(), h = stage.get_stageHeight();
  if (w <= 0 || h <= 0) return nullptr;
  auto out = std::make_shared<display::BitmapData>(w, h, true, 0);
  FrameRequest req;
  req.width = w;
  req.height = h;
  req.background = 0xFF000000u | stage.get_color();
  req.root = &stage;
  bool drawn = false;
  renderFrame(*state_, req, [&](unsigned) {
    readInto(w, h, out->mutablePixels(), true);
    drawn = true;
  });
  return drawn ? out : nullptr;
}

bool Renderer::renderToBitmap(display::BitmapData& target, const display::DisplayObject& source,
                              const geom::Matrix& matrix, const geom::ColorTransform* colorTransform,
                              display::BlendMode blendMode, const geom::Rectangle* clip, bool smoothing) {
  const int w = target.get_width(), h = target.get_height();
  if (w <= 0 || h <= 0) {
    TRACE("ERROR - cannot draw into an empty or disposed picture");
    return false;
  }
  Renderer* r = current();
  if (!r) return false;
  if (w > r->state_->maxTextureSize || h > r->state_->maxTextureSize) {
    TRACE("ERROR - picture too large to draw into: " + std::to_string(w) + "x" + std::to_string(h));
    return false;
  }
  FrameRequest req;
  req.width = w;
  req.height = h;
  req.underlay = &target;
  req.root = &source;
  req.rootAsChild = false;
  req.matrix = matrix;
  if (colorTransform) req.colorTransform = *colorTransform;
  req.blendMode = blendMode;
  if (clip) req.clip = *clip;
  req.exactGraphics = true;
  // Without smoothing every vector pixel is covered or not, so colours drawn stay exact.
  req.antialias = smoothing;
  bool drawn = false;
  renderFrame(*r->state_, req, [&](unsigned) {
    const std::vector<std::uint32_t> before = target.pixels();
    readInto(w, h, target.mutablePixels(), target.get_transparent(), &before);
    drawn = true;
  });
  return drawn;
}

}  // namespace platform::render
