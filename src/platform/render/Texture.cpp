#include "platform/render/Texture.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/display/BitmapData.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/RendererState.hpp"

namespace platform::render {

namespace {

// ARGB (straight) of [l, r) × [t, b) → RGBA bytes, premultiplied unless the source already is.
std::vector<std::uint8_t> toRgba(const display::BitmapData& bd, bool premultiplied, int l, int t, int r, int b) {
  const std::uint32_t* px = bd.pixels().data();
  const auto stride = static_cast<std::size_t>(bd.get_width());
  const bool transparent = bd.get_transparent();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(r - l) * static_cast<std::size_t>(b - t) * 4);
  std::uint8_t* to = out.data();
  for (int y = t; y < b; ++y) {
    const std::uint32_t* in = px + static_cast<std::size_t>(y) * stride;
    for (int x = l; x < r; ++x, to += 4) {
      const std::uint32_t p = in[x];
      std::uint32_t a = transparent ? (p >> 24) : 0xFFu;
      std::uint32_t cr = (p >> 16) & 0xFF, cg = (p >> 8) & 0xFF, cb = p & 0xFF;
      if (!premultiplied && a != 0xFF) {
        cr = (cr * a + 127) / 255;
        cg = (cg * a + 127) / 255;
        cb = (cb * a + 127) / 255;
      }
      to[0] = static_cast<std::uint8_t>(cr);
      to[1] = static_cast<std::uint8_t>(cg);
      to[2] = static_cast<std::uint8_t>(cb);
      to[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

// An edge of an area in whole pixels, inside [0, side].
int textureEdge(double v, int side) {
  if (!(v > 0)) return 0;
  if (!(v < side)) return side;
  return static_cast<int>(std::floor(v));
}

}  // namespace

Texture::Texture(int width, int height) {
  if (GLContext* ctx = GLContext::current()) context_ = ctx->token();
  if (width <= 0 || height <= 0 || context_.expired()) return;
  GLuint id = 0;
  glGenTextures(1, &id);
  id_ = id;
  width_ = width;
  height_ = height;
  glBindTexture(GL_TEXTURE_2D, id_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Zeros, so that a texture nobody drew into reads as transparent; written a band of rows at a time, as a
  // picture of zeros as large as a window's frame would be held beside the texture's own storage.
  constexpr std::size_t kBandBytes = std::size_t{64} << 10;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / rowBytes));
  const std::vector<std::uint8_t> zeros(rowBytes * static_cast<std::size_t>(std::min(bandRows, height)), 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int y = 0; y < height; y += bandRows)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, std::min(bandRows, height - y), GL_RGBA, GL_UNSIGNED_BYTE,
                    zeros.data());
  applySampling(false, false);
}

Texture::~Texture() {
  if (!id_) return;
  auto token = context_.lock();
  if (!token) return;  // the context is gone, and its textures with it
  if (GLContext::current() == token->context) {
    GLuint id = id_;
    glDeleteTextures(1, &id);
  } else {
    token->pendingTextures.push_back(id_);
  }
}

std::shared_ptr<Texture> Texture::fromBitmapData(const display::BitmapData& bd) {
  auto t = std::make_shared<Texture>(0, 0);
  t->upload(bd);
  return t;
}

std::size_t Texture::upload(const display::BitmapData& bd, bool premultiplied) {
  return upload(bd, bd.get_rect(), premultiplied);
}

std::size_t Texture::upload(const display::BitmapData& bd, const geom::Rectangle& area, bool premultiplied) {
  const int w = bd.get_width(), h = bd.get_height();
  if (w <= 0 || h <= 0 || bd.pixels().size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return 0;
  if (context_.expired())
    if (GLContext* ctx = GLContext::current()) context_ = ctx->token();
  if (context_.expired()) return 0;
  if (!id_) {
    GLuint id = 0;
    glGenTextures(1, &id);
    id_ = id;
    filter_ = wrap_ = -1;
    width_ = height_ = 0;
  }
  const bool sameSize = w == width_ && h == height_;
  int l = 0, t = 0, r = w, b = h;
  if (sameSize) {
    const bool finite = std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.width) &&
                        std::isfinite(area.height);
    if (finite) {
      l = textureEdge(area.x, w);
      t = textureEdge(area.y, h);
      r = textureEdge(area.x + area.width, w);
      b = textureEdge(area.y + area.height, h);
    }
    if (r <= l || b <= t) return 0;
  } else {
    cellsKnown_ = false;
  }
  glBindTexture(GL_TEXTURE_2D, id_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Premultiplied ARGB words go up as they are (BGRA in the word's byte order), read in place from the
  // picture's rows; the rest is converted first, the area only.
  const bool asIs = premultiplied && bd.get_transparent();
  std::vector<std::uint8_t> rgba;
  if (!asIs) rgba = toRgba(bd, premultiplied, l, t, r, b);
  const GLenum format = asIs ? GL_BGRA : GL_RGBA;
  const GLenum type = asIs ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
  const void* data = asIs ? static_cast<const void*>(bd.pixels().data()) : static_cast<const void*>(rgba.data());
  if (asIs) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, l);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, t);
  }
  if (sameSize) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, l, t, r - l, b - t, format, type, data);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, format, type, data);
    width_ = w;
    height_ = h;
  }
  if (asIs) {
    // Back to the defaults every other upload expects.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  }
  applySampling(filter_ == 1, wrap_ == 1);
  findParts(bd, l, t, r, b);
  return static_cast<std::size_t>(r - l) * static_cast<std::size_t>(b - t);
}

namespace {
// Side of the squares of texels the parts are made of.
constexpr int kPartCell = 32;

// What the square (cx, cy), widened by a texel on each side (linear sampling reaches that far), holds:
// kCellEmpty (only wholly transparent texels), kCellOpaque (only wholly opaque ones) or kCellShows.
constexpr std::uint8_t kCellEmpty = 0, kCellShows = 1, kCellOpaque = 2;
std::uint8_t textureCell(const std::uint32_t* px, int w, int h, int cx, int cy) {
  const int x0 = std::max(0, cx * kPartCell - 1), x1 = std::min(w, (cx + 1) * kPartCell + 1);
  const int y0 = std::max(0, cy * kPartCell - 1), y1 = std::min(h, (cy + 1) * kPartCell + 1);
  std::uint32_t any = 0, all = ~0u;
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* row = px + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = x0; x < x1; ++x) {
      any |= row[x];
      all &= row[x];
    }
    if ((any >> 24) != 0 && (all >> 24) != 0xFF) return kCellShows;
  }
  if ((any >> 24) == 0) return kCellEmpty;
  return (all >> 24) == 0xFF ? kCellOpaque : kCellShows;
}

// Whether every texel of a picture is wholly opaque.
bool allOpaque(const std::uint32_t* px, std::size_t count) {
  std::uint32_t all = ~0u;
  for (std::size_t i = 0; i < count; ++i) all &= px[i];
  return (all >> 24) == 0xFF;
}
}  // namespace

void Texture::findParts(const display::BitmapData& bd, int l, int t, int r, int b) {
  const int w = width_, h = height_;
  // Small or opaque pictures are drawn whole: nothing to gain.
  if (!bd.get_transparent() || w < 2 * kPartCell || h < 2 * kPartCell) {
    parts_.clear();
    partsKnown_ = cellsKnown_ = false;
    opaque_ = !bd.get_transparent() ||
              allOpaque(bd.pixels().data(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    return;
  }
  const int cols = (w + kPartCell - 1) / kPartCell, rows = (h + kPartCell - 1) / kPartCell;
  const std::size_t count = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  if (!cellsKnown_ || cells_.size() != count) {
    cells_.assign(count, 0);
    l = t = 0;
    r = w;
    b = h;
  }
  // The squares whose widened texels meet the area: one more on each side where the area starts or ends at
  // a square's edge.
  const int c0 = std::max(0, (l - 1) / kPartCell), c1 = std::min(cols - 1, r / kPartCell);
  const int r0 = std::max(0, (t - 1) / kPartCell), r1 = std::min(rows - 1, b / kPartCell);
  const std::uint32_t* px = bd.pixels().data();
  for (int cy = r0; cy <= r1; ++cy)
    for (int cx = c0; cx <= c1; ++cx)
      cells_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(cx)] =
          textureCell(px, w, h, cx, cy);
  cellsKnown_ = true;
  joinParts();
}

void Texture::joinParts() {
  parts_.clear();
  const int w = width_, h = height_;
  const int cols = (w + kPartCell - 1) / kPartCell, rows = (h + kPartCell - 1) / kPartCell;
  // Runs of marked squares along each row; a run that spans what the one above it did joins it.
  std::size_t above = 0, aboveEnd = 0;  // the runs of the row above in parts_
  for (int r = 0; r < rows; ++r) {
    const std::size_t rowStart = parts_.size();
    const int y = r * kPartCell, height = std::min(h, y + kPartCell) - y;
    for (int c = 0; c < cols;) {
      if (!cells_[static_cast<std::size_t>(r) * cols + c]) {
        ++c;
        continue;
      }
      int end = c;
      while (end < cols && cells_[static_cast<std::size_t>(r) * cols + end]) ++end;
      const int x = c * kPartCell, width = std::min(w, end * kPartCell) - x;
      while (above < aboveEnd && parts_[above].x < x) ++above;
      if (above < aboveEnd && parts_[above].x == x && parts_[above].width == width &&
          parts_[above].y + parts_[above].height == y) {
        // Grown downwards; it stays among the runs the next row may join.
        parts_[above].height += height;
        parts_.push_back(parts_[above]);
        parts_[above].width = -1;  // taken: dropped below
        ++above;
      } else {
        parts_.push_back({x, y, width, height});
      }
      c = end;
    }
    above = rowStart;
    aboveEnd = parts_.size();
  }
  parts_.erase(std::remove_if(parts_.begin(), parts_.end(), [](const Part& p) { return p.width < 0; }),
               parts_.end());
  partsKnown_ = true;
  opaque_ = std::all_of(cells_.begin(), cells_.end(), [](std::uint8_t c) { return c == kCellOpaque; });
}

void Texture::applySampling(bool smoothing, bool repeat) {
  if (!id_) return;
  const int f = smoothing ? 1 : 0, w = repeat ? 1 : 0;
  glBindTexture(GL_TEXTURE_2D, id_);
  if (f != filter_) {
    const GLint mode = smoothing ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
    filter_ = f;
  }
  if (w != wrap_) {
    const GLint mode = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    wrap_ = w;
  }
}

}  // namespace platform::render
