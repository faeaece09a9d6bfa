#include "platform/render/Texture.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "platform/display/BitmapData.hpp"
#include "platform/render/GLContext.hpp"
#include "platform/render/RendererState.hpp"

namespace platform::render {

namespace {

// ARGB (straight) → RGBA bytes, premultiplied unless the source already is.
std::vector<std::uint8_t> toRgba(const display::BitmapData& bd, bool premultiplied) {
  const auto& px = bd.pixels();
  const bool transparent = bd.get_transparent();
  std::vector<std::uint8_t> out(px.size() * 4);
  for (std::size_t i = 0; i < px.size(); ++i) {
    const std::uint32_t p = px[i];
    std::uint32_t a = transparent ? (p >> 24) : 0xFFu;
    std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (!premultiplied && a != 0xFF) {
      r = (r * a + 127) / 255;
      g = (g * a + 127) / 255;
      b = (b * a + 127) / 255;
    }
    out[i * 4 + 0] = static_cast<std::uint8_t>(r);
    out[i * 4 + 1] = static_cast<std::uint8_t>(g);
    out[i * 4 + 2] = static_cast<std::uint8_t>(b);
    out[i * 4 + 3] = static_cast<std::uint8_t>(a);
  }
  return out;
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

void Texture::upload(const display::BitmapData& bd, bool premultiplied) {
  const int w = bd.get_width(), h = bd.get_height();
  if (w <= 0 || h <= 0 || bd.pixels().size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return;
  if (context_.expired())
    if (GLContext* ctx = GLContext::current()) context_ = ctx->token();
  if (context_.expired()) return;
  if (!id_) {
    GLuint id = 0;
    glGenTextures(1, &id);
    id_ = id;
    filter_ = wrap_ = -1;
  }
  glBindTexture(GL_TEXTURE_2D, id_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Premultiplied ARGB words go up as they are (BGRA in the word's byte order); the rest is
  // converted first.
  const bool asIs = premultiplied && bd.get_transparent();
  std::vector<std::uint8_t> rgba;
  if (!asIs) rgba = toRgba(bd, premultiplied);
  const GLenum format = asIs ? GL_BGRA : GL_RGBA;
  const GLenum type = asIs ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
  const void* data = asIs ? static_cast<const void*>(bd.pixels().data()) : static_cast<const void*>(rgba.data());
  if (w == width_ && h == height_) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, data);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, format, type, data);
    width_ = w;
    height_ = h;
  }
  applySampling(filter_ == 1, wrap_ == 1);
  findParts(bd);
}

namespace {
// Side of the squares of texels the parts are made of.
constexpr int kPartCell = 32;
}  // namespace

void Texture::findParts(const display::BitmapData& bd) {
  parts_.clear();
  partsKnown_ = false;
  const int w = width_, h = height_;
  // Small or opaque pictures are drawn whole: nothing to gain.
  if (!bd.get_transparent() || w < 2 * kPartCell || h < 2 * kPartCell) return;
  const int cols = (w + kPartCell - 1) / kPartCell, rows = (h + kPartCell - 1) / kPartCell;
  cells_.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0);
  const std::uint32_t* px = bd.pixels().data();
  for (int y = 0; y < h; ++y) {
    const int cy = y / kPartCell;
    // A texel at the edge of its square counts for the square beside it too (linear sampling reaches it).
    const int cy0 = (y % kPartCell == 0 && cy > 0) ? cy - 1 : cy;
    const int cy1 = (y % kPartCell == kPartCell - 1 && cy + 1 < rows) ? cy + 1 : cy;
    const std::uint32_t* row = px + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int cx = 0; cx < cols; ++cx) {
      const int x0 = cx * kPartCell, x1 = std::min(w, x0 + kPartCell);
      std::uint32_t any = 0;
      for (int x = x0; x < x1; ++x) any |= row[x];
      if ((any >> 24) == 0) continue;
      const int from = (cx > 0 && (row[x0] >> 24) != 0) ? cx - 1 : cx;
      const int to = (cx + 1 < cols && (row[x1 - 1] >> 24) != 0) ? cx + 1 : cx;
      for (int r = cy0; r <= cy1; ++r)
        for (int c = from; c <= to; ++c) cells_[static_cast<std::size_t>(r) * cols + c] = 1;
    }
  }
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
