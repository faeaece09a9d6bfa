#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class BitmapData;
}

namespace platform::render {

struct ContextToken;

// An RGBA texture on the GPU holding premultiplied colours, rows from the top (v = 0 is the top row).
// It belongs to the GL context that was current when it was made; deleting it with another (or no)
// context current defers the GL deletion to that context's next frame.
class Texture {
 public:
  // An empty (transparent) texture; 0 × 0 or a failed allocation leaves id() 0.
  Texture(int width, int height);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // A texture with the picture's pixels (converted to premultiplied).
  static std::shared_ptr<Texture> fromBitmapData(const display::BitmapData& bd);
  // Replaces the contents with the picture's pixels; the size follows the picture. `premultiplied`:
  // the picture's pixels already are (as a rasteriser may leave them). Returns the texels sent.
  std::size_t upload(const display::BitmapData& bd, bool premultiplied = false);
  // Sends only `area` of the picture (cut to whole pixels inside it), the rest of the texture holding the
  // picture already; a texture of another size takes the whole picture. Returns the texels sent.
  std::size_t upload(const display::BitmapData& bd, const geom::Rectangle& area, bool premultiplied = false);

  unsigned id() const { return id_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool valid() const { return id_ != 0; }
  // Sampling state, applied when a batch using this texture is drawn.
  void applySampling(bool smoothing, bool repeat);

  // Where an uploaded picture has anything to show: rectangles of texels that hold every texel that is
  // not wholly transparent, with a texel of margin for linear sampling. A picture drawn whole in a mode
  // that leaves the target alone under transparent texels needs draw only these (a mostly empty layer
  // costs little fill). Unknown (drawn whole) for opaque pictures and textures drawn into on the GPU.
  struct Part {
    int x, y, width, height;
  };
  bool partsKnown() const { return partsKnown_; }
  // Whether every texel of the uploaded picture is wholly opaque (false for textures drawn into on the GPU):
  // drawn at full alpha in a mode that covers, it needs no blending.
  bool opaque() const { return opaque_; }
  const std::vector<Part>& parts() const { return parts_; }

 private:
  friend class RenderSession;
  unsigned id_ = 0;
  int width_ = 0;
  int height_ = 0;
  int filter_ = -1;  // last applied state, to skip redundant calls
  int wrap_ = -1;
  std::weak_ptr<ContextToken> context_;
  bool partsKnown_ = false;
  bool opaque_ = false;
  std::vector<Part> parts_;
  // Per square of texels: whether anything shows there. Kept between uploads, so that an upload of an
  // area looks again at the squares it touches only.
  std::vector<std::uint8_t> cells_;
  bool cellsKnown_ = false;
  // Marks again the squares that texels [l, r) × [t, b) reach (all of them without cellsKnown_), then
  // joins the marked squares into parts.
  void findParts(const display::BitmapData& bd, int l, int t, int r, int b);
  void joinParts();
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace platform::render
