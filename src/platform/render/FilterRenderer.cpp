#include "platform/render/FilterRenderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/display/BlurFilter.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/DropShadowFilter.hpp"
#include "platform/display/GlowFilter.hpp"
#include "platform/display/Shader.hpp"
#include "platform/display/ShaderFilter.hpp"
#include "platform/render/ShaderProgram.hpp"

namespace platform::render {

namespace {

constexpr double kPi = 3.141592653589793;
// Taps on each side of a box-blur pass (a blur of 255 needs 127).
constexpr int kMaxTaps = 128;

const char* kPassVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
uniform mat4 uProjection;
out vec2 vUv;
void main() {
  vUv = aTexCoord;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// One direction of a box blur over premultiplied colour: texel k weighs its overlap with the box
// [-half, half], so fractional widths blur smoothly.
const char* kBlurFragment = R"(#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uStep;
uniform int uTaps;
uniform float uHalf;
void main() {
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int k = -uTaps; k <= uTaps; ++k) {
    float w = clamp(uHalf + 0.5 - abs(float(k)), 0.0, 1.0);
    sum += texture(uSource, vUv + float(k) * uStep) * w;
    total += w;
  }
  fragColor = total > 0.0 ? sum / total : vec4(0.0);
}
)";

// Drop shadows and glows: the blurred alpha (unit 1), moved by uOffset, tinted, combined with the
// object's image (unit 0).
const char* kShadowFragment = R"(#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform sampler2D uBlur;
uniform vec2 uOffset;
uniform vec3 uColor;
uniform float uAlpha;
uniform float uStrength;
uniform int uInner;
uniform int uKnockout;
uniform int uHide;
void main() {
  vec4 src = texture(uSource, vUv);
  float a = texture(uBlur, vUv - uOffset).a;
  if (uInner != 0) {
    float ia = clamp((1.0 - a) * uStrength, 0.0, 1.0) * uAlpha;
    vec4 shadow = vec4(uColor * ia, ia) * src.a;
    if (uKnockout != 0 || uHide != 0) {
      fragColor = shadow;
    } else {
      fragColor = shadow + src * (1.0 - ia);
    }
  } else {
    float sa = clamp(a * uStrength, 0.0, 1.0) * uAlpha;
    vec4 shadow = vec4(uColor * sa, sa);
    if (uKnockout != 0) {
      fragColor = shadow * (1.0 - src.a);
    } else if (uHide != 0) {
      fragColor = shadow;
    } else {
      fragColor = src + shadow * (1.0 - src.a);
    }
  }
}
)";

// Blurs of up to this many taps a side get a program with the count written into its text: a loop the
// shader compiler can unroll runs several times faster on a software rasteriser (the same sums, in the
// same order).
constexpr int kFixedBlurTaps = 8;

// One blur program and where its inputs are.
struct BlurProgram {
  bool tried = false;
  unsigned program = 0;
  int projection = -1, source = -1, step = -1, taps = -1, half = -1;

  void build(const std::string& fragment) {
    tried = true;
    program = ShaderProgram::compile(kPassVertex, fragment, "blur filter");
    if (!program) return;
    projection = glGetUniformLocation(program, "uProjection");
    source = glGetUniformLocation(program, "uSource");
    step = glGetUniformLocation(program, "uStep");
    taps = glGetUniformLocation(program, "uTaps");
    half = glGetUniformLocation(program, "uHalf");
  }
};

// The filter programs of one GL context (they live as long as the context).
struct PassPrograms {
  std::weak_ptr<ContextToken> token;
  bool built = false;
  BlurProgram blur;  // any count of taps, as a uniform
  std::array<BlurProgram, kFixedBlurTaps + 1> fixedBlurs;  // built on first use
  unsigned shadow = 0;
  int shProjection = -1, shSource = -1, shBlur = -1, shOffset = -1, shColor = -1, shAlpha = -1, shStrength = -1,
      shInner = -1, shKnockout = -1, shHide = -1;

  void build() {
    built = true;
    blur.build(kBlurFragment);
    shadow = ShaderProgram::compile(kPassVertex, kShadowFragment, "shadow filter");
    auto loc = [](unsigned p, const char* n) { return p ? glGetUniformLocation(p, n) : -1; };
    shProjection = loc(shadow, "uProjection");
    shSource = loc(shadow, "uSource");
    shBlur = loc(shadow, "uBlur");
    shOffset = loc(shadow, "uOffset");
    shColor = loc(shadow, "uColor");
    shAlpha = loc(shadow, "uAlpha");
    shStrength = loc(shadow, "uStrength");
    shInner = loc(shadow, "uInner");
    shKnockout = loc(shadow, "uKnockout");
    shHide = loc(shadow, "uHide");
  }

  const BlurProgram& blurFor(int taps) {
    if (taps < 0 || taps > kFixedBlurTaps) return blur;
    BlurProgram& fixed = fixedBlurs[static_cast<std::size_t>(taps)];
    if (!fixed.tried) {
      std::string text = kBlurFragment;
      const std::string uniform = "uniform int uTaps;";
      text.replace(text.find(uniform), uniform.size(), "const int uTaps = " + std::to_string(taps) + ";");
      fixed.build(text);
    }
    return fixed.program ? fixed : blur;
  }
};

std::shared_ptr<PassPrograms> passProgramsForCurrent() {
  static auto& list = *new std::vector<std::shared_ptr<PassPrograms>>();
  auto token = ShaderProgram::currentContext();
  if (!token) return nullptr;
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& p) { return p->token.expired(); }), list.end());
  for (auto& p : list) {
    if (p->token.lock() == token) return p;
  }
  auto p = std::make_shared<PassPrograms>();
  p->token = token;
  p->build();
  list.push_back(p);
  return p;
}

VertexAttributes passAttributes() {
  VertexAttributes a;
  a.position = 0;
  a.texCoord = 1;
  return a;
}

class BlurPass : public CustomProgram {
 public:
  BlurPass(std::shared_ptr<PassPrograms> p, float stepU, float stepV, int taps, float half)
      : p_(std::move(p)), stepU_(stepU), stepV_(stepV), taps_(taps), half_(half) {}
  bool use(const ProgramInputs& in) override {
    const BlurProgram& b = p_->blurFor(taps_);
    if (b.program == 0) return false;
    glUseProgram(b.program);
    glUniformMatrix4fv(b.projection, 1, GL_FALSE, in.projection);
    glUniform1i(b.source, 0);
    glUniform2f(b.step, stepU_, stepV_);
    if (b.taps >= 0) glUniform1i(b.taps, taps_);
    glUniform1f(b.half, half_);
    return true;
  }
  VertexAttributes attributes() const override { return passAttributes(); }

 private:
  std::shared_ptr<PassPrograms> p_;
  float stepU_, stepV_;
  int taps_;
  float half_;
};

struct ShadowParams {
  float offsetU = 0, offsetV = 0;
  float r = 0, g = 0, b = 0;
  float alpha = 1;
  float strength = 1;
  bool inner = false, knockout = false, hide = false;
};

class ShadowPass : public CustomProgram {
 public:
  ShadowPass(std::shared_ptr<PassPrograms> p, TexturePtr blurred, const ShadowParams& s)
      : p_(std::move(p)), blurred_(std::move(blurred)), s_(s) {}
  bool use(const ProgramInputs& in) override {
    if (p_->shadow == 0 || !blurred_ || !blurred_->valid()) return false;
    glUseProgram(p_->shadow);
    glUniformMatrix4fv(p_->shProjection, 1, GL_FALSE, in.projection);
    glUniform1i(p_->shSource, 0);
    glUniform1i(p_->shBlur, 1);
    glUniform2f(p_->shOffset, s_.offsetU, s_.offsetV);
    glUniform3f(p_->shColor, s_.r, s_.g, s_.b);
    glUniform1f(p_->shAlpha, s_.alpha);
    glUniform1f(p_->shStrength, s_.strength);
    glUniform1i(p_->shInner, s_.inner ? 1 : 0);
    glUniform1i(p_->shKnockout, s_.knockout ? 1 : 0);
    glUniform1i(p_->shHide, s_.hide ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, blurred_->id());
    // Linear: offsets fall between texels.
    blurred_->applySampling(true, false);
    glActiveTexture(GL_TEXTURE0);
    return true;
  }
  VertexAttributes attributes() const override { return passAttributes(); }

 private:
  std::shared_ptr<PassPrograms> p_;
  TexturePtr blurred_;
  ShadowParams s_;
};

// Taps on each side for a box `width` pixels wide (0 when it does not blur).
int blurTaps(double width) {
  const double half = width / 2;
  if (half <= 0.5) return 0;
  return std::min(kMaxTaps, int(std::ceil(half + 0.5)) - 1);
}

FilterRenderer::Margins blurMargins(double blurX, double blurY, int quality) {
  FilterRenderer::Margins m;
  m.left = m.right = blurTaps(blurX) * quality;
  m.top = m.bottom = blurTaps(blurY) * quality;
  return m;
}

geom::Matrix translation(double x, double y) { return geom::Matrix(1, 0, 0, 1, x, y); }

// Filtered pictures of at least this many pixels are kept in stages and drawn again only where they change;
// smaller ones are drawn whole, which costs less than keeping their stages.
constexpr double kStagedPicturePixels = 256.0 * 256.0;

// Pixels of a picture to draw, [x0, x1) × [y0, y1).
struct PixelArea {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Wider by dx left and right and dy above and below, within a picture of width × height.
  PixelArea grown(int dx, int dy, int width, int height) const {
    return {std::max(0, x0 - dx), std::max(0, y0 - dy), std::min(width, x1 + dx), std::min(height, y1 + dy)};
  }
  PixelArea united(const PixelArea& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
};

// Where the stages of one picture are drawn: each into a new target (a picture drawn whole each time), or
// into the stages kept of it, only where they changed.
class StageWriter {
 public:
  StageWriter(RenderSession& session, PictureStages* kept) : session_(session), kept_(kept) {}
  RenderSession& session() { return session_; }
  // Begins the next stage, width × height, over `area`, which becomes the whole stage when it is new.
  void begin(int width, int height, PixelArea& area) {
    if (kept_) {
      const std::size_t i = next_++;
      auto& list = kept_->textures;
      if (i < list.size()) {
        const TexturePtr& t = list[i];
        if (t && t->width() == width && t->height() == height &&
            session_.beginOffscreenInto(t, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0))
          return;
        list[i].reset();  // its target may serve the new drawing
      }
    }
    session_.beginOffscreen(width, height);
    area = {0, 0, width, height};
  }
  TexturePtr end() {
    TexturePtr t = session_.endOffscreen();
    if (kept_) {
      auto& list = kept_->textures;
      if (next_ - 1 < list.size())
        list[next_ - 1] = t;
      else
        list.push_back(t);
    }
    return t;
  }
  // The stages after the last one drawn belong to another list of filters.
  void finish() {
    if (kept_ && kept_->textures.size() > next_) kept_->textures.resize(next_);
  }

 private:
  RenderSession& session_;
  PictureStages* kept_;
  std::size_t next_ = 0;
};

// One pass of `program` over `source` into the next stage, of the same size, where `area` says.
TexturePtr pass(StageWriter& writer, const TexturePtr& source, const std::shared_ptr<CustomProgram>& program,
                PixelArea& area, DrawStyle style = {}) {
  style.program = program;
  writer.begin(source->width(), source->height(), area);
  writer.session().drawQuad(source, geom::Rectangle(0, 0, source->width(), source->height()), geom::Matrix(), style);
  return writer.end();
}

// Each pass reads `taps` pixels on either side along its axis: a change spreads that far.
TexturePtr blur(StageWriter& writer, TexturePtr image, const std::shared_ptr<PassPrograms>& progs, double blurX,
                double blurY, int quality, PixelArea& area) {
  const int tx = blurTaps(blurX);
  const int ty = blurTaps(blurY);
  for (int q = 0; q < quality && image && image->valid(); ++q) {
    if (tx > 0) {
      area = area.grown(tx, 0, image->width(), image->height());
      image = pass(writer, image,
                   std::make_shared<BlurPass>(progs, 1.0f / float(image->width()), 0.0f, tx, float(blurX / 2)), area);
    }
    if (ty > 0 && image && image->valid()) {
      area = area.grown(0, ty, image->width(), image->height());
      image = pass(writer, image,
                   std::make_shared<BlurPass>(progs, 0.0f, 1.0f / float(image->height()), ty, float(blurY / 2)),
                   area);
    }
  }
  return image;
}

struct ShadowSpec {
  double distance, angle;
  std::uint32_t color;
  double alpha, blurX, blurY, strength;
  int quality;
  bool inner, knockout, hide;
};

// The shadow reads the blurred image moved by its offset, sampled linearly: a change there shows that far
// away, a pixel more for the sampling; and the image itself where it is.
TexturePtr shadow(StageWriter& writer, const TexturePtr& image, const std::shared_ptr<PassPrograms>& progs,
                  const ShadowSpec& s, PixelArea& area) {
  PixelArea blurredArea = area;
  TexturePtr blurred = blur(writer, image, progs, s.blurX, s.blurY, s.quality, blurredArea);
  if (!blurred || !blurred->valid()) return image;
  const double rad = s.angle * kPi / 180;
  const double dx = std::cos(rad) * s.distance, dy = std::sin(rad) * s.distance;
  const auto reach = [](double d) { return std::isfinite(d) ? int(std::ceil(std::min(std::abs(d), 1e6))) + 1 : 0; };
  area = area.united(blurredArea.grown(reach(dx), reach(dy), image->width(), image->height()));
  ShadowParams p;
  p.offsetU = float(dx / image->width());
  p.offsetV = float(dy / image->height());
  p.r = float((s.color >> 16) & 0xFF) / 255.0f;
  p.g = float((s.color >> 8) & 0xFF) / 255.0f;
  p.b = float(s.color & 0xFF) / 255.0f;
  p.alpha = float(s.alpha);
  p.strength = float(s.strength);
  p.inner = s.inner;
  p.knockout = s.knockout;
  p.hide = s.hide;
  return pass(writer, image, std::make_shared<ShadowPass>(progs, blurred, p), area);
}

bool isActive(const display::BitmapFilter& f) {
  if (auto sf = dynamic_cast<const display::ShaderFilter*>(&f)) return sf->get_shader() != nullptr;
  return dynamic_cast<const display::BlurFilter*>(&f) || dynamic_cast<const display::DropShadowFilter*>(&f) ||
         dynamic_cast<const display::GlowFilter*>(&f);
}

}  // namespace

void FilterRenderer::install() {
  // Not once only: a handler put in place for a while (and taken away again) must not keep ours out.
  if (!RenderSession::filterHandler()) {
    static const auto instance = std::make_shared<FilterRenderer>();
    RenderSession::setFilterHandler(instance);
  }
}

FilterRenderer::Margins FilterRenderer::margins(const display::BitmapFilter& filter) {
  if (auto f = dynamic_cast<const display::BlurFilter*>(&filter)) {
    return blurMargins(f->get_blurX(), f->get_blurY(), f->get_quality());
  }
  if (auto f = dynamic_cast<const display::GlowFilter*>(&filter)) {
    // Inner glows need the transparent border too: the blur must see the outside as empty.
    return blurMargins(f->get_blurX(), f->get_blurY(), f->get_quality());
  }
  if (auto f = dynamic_cast<const display::DropShadowFilter*>(&filter)) {
    Margins m = blurMargins(f->get_blurX(), f->get_blurY(), f->get_quality());
    const double rad = f->get_angle() * kPi / 180;
    const double dx = std::cos(rad) * f->get_distance();
    const double dy = std::sin(rad) * f->get_distance();
    // Both sides: the shadow shows beyond one edge, and reads the (empty) outside beyond the other.
    const int mx = int(std::ceil(std::abs(dx))), my = int(std::ceil(std::abs(dy)));
    m.left += mx;
    m.right += mx;
    m.top += my;
    m.bottom += my;
    return m;
  }
  if (auto f = dynamic_cast<const display::ShaderFilter*>(&filter)) {
    return {f->get_leftExtension(), f->get_topExtension(), f->get_rightExtension(), f->get_bottomExtension()};
  }
  return {};
}

bool FilterRenderer::applyShader(RenderSession& session, const std::shared_ptr<display::Shader>& shader,
                                 DrawStyle& style) {
  auto program = ShaderProgram::forShader(session, shader);
  if (!program) return false;
  style.program = program;
  return true;
}

namespace {

ShadowSpec shadowSpec(const display::DropShadowFilter& f) {
  return {f.get_distance(), f.get_angle(), f.get_color(),   f.get_alpha(),   f.get_blurX(),   f.get_blurY(),
          f.get_strength(), f.get_quality(), f.get_inner(), f.get_knockout(), f.get_hideObject()};
}

// A glow is a shadow that does not move.
ShadowSpec glowSpec(const display::GlowFilter& f) {
  return {0, 0, f.get_color(), f.get_alpha(), f.get_blurX(), f.get_blurY(), f.get_strength(), f.get_quality(),
          f.get_inner(), f.get_knockout(), false};
}

// The settings of the filters applied to a kept picture, each after its kind.
void mixFilterSettings(PictureKey& key, const display::BitmapFilter& f) {
  const auto* ds = dynamic_cast<const display::DropShadowFilter*>(&f);
  const auto* gf = dynamic_cast<const display::GlowFilter*>(&f);
  if (auto bf = dynamic_cast<const display::BlurFilter*>(&f)) {
    key.mix(1).mixNumber(bf->get_blurX()).mixNumber(bf->get_blurY()).mix(std::uint64_t(bf->get_quality()));
  } else if (ds || gf) {
    const ShadowSpec s = ds ? shadowSpec(*ds) : glowSpec(*gf);
    key.mix(2);
    for (double d : {s.distance, s.angle, s.alpha, s.blurX, s.blurY, s.strength}) key.mixNumber(d);
    key.mix(s.color).mix(std::uint64_t(s.quality)).mix((s.inner ? 1u : 0u) | (s.knockout ? 2u : 0u) | (s.hide ? 4u : 0u));
  } else if (auto sf = dynamic_cast<const display::ShaderFilter*>(&f)) {
    // Drawing through its shader marks the picture live; the version counts asks to draw it again.
    key.mix(4).mix(sf->get_shader() ? sf->get_shader()->get_id() : 0).mix(sf->get_version());
  }
}

// Draws through the filter's shader, sampling the image as its source input asks. False when the shader
// does not build (traced then).
bool shaderFilterStyle(RenderSession& session, const display::ShaderFilter& sf, DrawStyle& style) {
  if (!FilterRenderer::applyShader(session, sf.get_shader(), style)) return false;
  if (auto source = sf.get_shader()->get_data().getInput(sf.get_shader()->sourceSamplerName())) {
    style.smoothing = source->get_filter() == display::ShaderInputFilter::LINEAR;
    style.repeat = source->get_wrap() != display::ShaderInputWrap::CLAMP;
  }
  return true;
}

// The picture's content, then the first `kept` filters one after another, each into the next stage: all of it,
// or, with kept stages, where they changed. Null when a stage could not be drawn.
TexturePtr drawStages(RenderSession& session, const display::DisplayObject& object,
                      const std::vector<const display::BitmapFilter*>& filters, std::size_t kept,
                      const geom::Matrix& contentToPicture, int width, int height, PictureStages* stages) {
  StageWriter writer(session, stages);
  PixelArea area{0, 0, width, height};
  if (stages) area = {stages->x, stages->y, stages->x + stages->width, stages->y + stages->height};
  writer.begin(width, height, area);
  session.renderContent(object, contentToPicture);
  TexturePtr image = writer.end();
  if (!image || !image->valid()) return nullptr;
  auto progs = passProgramsForCurrent();
  if (!progs) return nullptr;
  for (std::size_t i = 0; i < kept && image && image->valid(); ++i) {
    const display::BitmapFilter* f = filters[i];
    if (auto sf = dynamic_cast<const display::ShaderFilter*>(f)) {
      DrawStyle style;
      if (!shaderFilterStyle(session, *sf, style)) return nullptr;
      area = {0, 0, image->width(), image->height()};  // where a shader reads is its own affair
      image = pass(writer, image, style.program, area, style);
    } else if (auto bf = dynamic_cast<const display::BlurFilter*>(f)) {
      image = blur(writer, image, progs, bf->get_blurX(), bf->get_blurY(), bf->get_quality(), area);
    } else if (auto ds = dynamic_cast<const display::DropShadowFilter*>(f)) {
      image = shadow(writer, image, progs, shadowSpec(*ds), area);
    } else if (auto gf = dynamic_cast<const display::GlowFilter*>(f)) {
      image = shadow(writer, image, progs, glowSpec(*gf), area);
    }
  }
  if (!image || !image->valid()) return nullptr;
  writer.finish();
  return image;
}

}  // namespace

void FilterRenderer::drawFiltered(RenderSession& session, const display::DisplayObject& object) {
  std::vector<const display::BitmapFilter*> filters;
  for (const auto& f : object.get_filters()) {
    if (f && isActive(*f)) filters.push_back(f.get());
  }
  if (filters.empty()) {
    session.renderContent(object, session.matrix(), session.style());
    return;
  }

  // The drawn area in target pixels, widened by every filter's margins.
  const geom::Rectangle local = object.getBounds(&object);
  if (!(local.width > 0) || !(local.height > 0)) return;
  const geom::Matrix& m = session.matrix();
  const geom::Rectangle area = m.transformRect(local);
  Margins total;
  for (const auto* f : filters) {
    Margins mm = margins(*f);
    total.left += mm.left;
    total.top += mm.top;
    total.right += mm.right;
    total.bottom += mm.bottom;
  }
  // Content further outside the target than the margins reach cannot show.
  const double reachX = double(total.left) + total.right;
  const double reachY = double(total.top) + total.bottom;
  double left = std::max(std::floor(area.x), -reachX) - total.left;
  double top = std::max(std::floor(area.y), -reachY) - total.top;
  double right = std::min(std::ceil(area.x + area.width), session.targetWidth() + reachX) + total.right;
  double bottom = std::min(std::ceil(area.y + area.height), session.targetHeight() + reachY) + total.bottom;
  if (!(right > left) || !(bottom > top)) return;
  const int width = int(std::min(right - left, 16384.0));
  const int height = int(std::min(bottom - top, 16384.0));

  // A shader filter at the end draws straight through its program, each time: its values may have changed.
  const bool shaderLast = dynamic_cast<const display::ShaderFilter*>(filters.back()) != nullptr;
  const std::size_t kept = shaderLast ? filters.size() - 1 : filters.size();
  // The picture of what comes before that is kept while the subtree, the filters and the placement (up to
  // whole pixels of a move) stay the same.
  const double ix = std::floor(m.tx), iy = std::floor(m.ty);
  PictureKey key;
  for (double d : {m.a, m.b, m.c, m.d, m.tx - ix, m.ty - iy, left - ix, top - iy}) key.mixNumber(d);
  key.mix(std::uint64_t(width)).mix(std::uint64_t(height)).mix(kept);
  if (const auto& scroll = object.get_scrollRect()) {
    for (double d : {scroll->x, scroll->y, scroll->width, scroll->height}) key.mixNumber(d);
  }
  for (std::size_t i = 0; i < kept; ++i) mixFilterSettings(key, *filters[i]);

  const geom::Matrix place = translation(left, top);
  const geom::Matrix contentToPicture = m * translation(-left, -top);
  TexturePtr image;
  // A large picture keeps its stages from the first frame and draws them again where its subtree changed.
  PictureStages* stages = double(width) * height >= kStagedPicturePixels
                              ? session.keptStages(object, key.value(), contentToPicture, width, height)
                              : nullptr;
  if (stages) {
    if (stages->width > 0 && stages->height > 0) {
      image = drawStages(session, object, filters, kept, contentToPicture, width, height, stages);
      session.keepStages(object, image != nullptr);
    } else {
      image = stages->textures.back();
    }
  } else {
    image = session.keptPicture(object, key.value());
    if (!image) {
      image = drawStages(session, object, filters, kept, contentToPicture, width, height, nullptr);
      if (image) session.keepPicture(object, key.value(), image, true);
    }
  }
  if (!image || !image->valid()) return;

  if (shaderLast) {
    const auto* sf = static_cast<const display::ShaderFilter*>(filters.back());
    DrawStyle style = session.style();
    if (!shaderFilterStyle(session, *sf, style)) return;
    session.drawQuad(image, geom::Rectangle(0, 0, image->width(), image->height()), place, style);
    return;
  }
  session.drawQuad(image, geom::Rectangle(0, 0, image->width(), image->height()), place, session.style());
}

}  // namespace platform::render
