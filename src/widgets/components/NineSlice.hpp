#pragma once
// Slice sets: the nine pieces of a rectangular face (four corners, four edges, a centre) as nine
// rectangles of one tileset, so a sliced rectangle draws a face of any size from nine tiles.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/display/Tileset.hpp"

namespace platform::display {
class BitmapData;
}

namespace com::corvix::components {

// A filled rectangle of one colour with rounded corners, rasterised once into a 3·size square.
// Pieces are numbered 0 … 8 top-left to bottom-right on every set, so a tile keeps its id when its
// rectangle switches sets.
class NineSlice {
 public:
  // Larger pieces would make a picture of megabytes for one face.
  static constexpr int kMaxSize = 512;

  // A size that is not a positive number up to kMaxSize is traced and gives an empty set (nine empty
  // pieces): faces drawn from it show nothing.
  explicit NineSlice(std::int32_t color, double size = 8, double radius = 0);
  virtual ~NineSlice();
  NineSlice(const NineSlice&) = delete;
  NineSlice& operator=(const NineSlice&) = delete;

  int size = 0;
  int radius = 0;
  std::int32_t color = 0;
  double scale = 1.0;
  std::shared_ptr<platform::display::Tileset> tileset;
  int rectTL = 0, rectTC = 0, rectTR = 0;
  int rectCL = 0, rectCC = 0, rectCR = 0;
  int rectBL = 0, rectBC = 0, rectBR = 0;

  bool isEmpty() const { return size <= 0; }
  // The nine ids, top-left … bottom-right.
  std::array<int, 9> pieceIds() const { return {rectTL, rectTC, rectTR, rectCL, rectCC, rectCR, rectBL, rectBC, rectBR}; }

 protected:
  // Takes the size only (an empty set when it is refused); the subclass makes the pieces.
  struct SizeOnly {
    const char* who;
  };
  NineSlice(std::int32_t color, double size, SizeOnly tag);
  // The nine size × size rectangles on `tileset`, row by row from (offsetX, offsetY).
  void addPieces(int offsetX, int offsetY);
  void makeEmpty();
  // The rasterised 3·size square of a colour and corner radius, shared by every set that has them.
  static std::shared_ptr<platform::display::BitmapData> faceOf(std::uint32_t rgb, int size, int radius);
  void traceCreated() const;

 private:
  bool takeSize(double size, const char* who);
};

// Cuts the nine pieces from artwork: the 3·size square at (offsetX, offsetY) of the given bitmap,
// which the tileset uses as it is (not copied). Pieces past the bitmap's edge are cut to it when drawn.
class NineSlicedBitmap : public NineSlice {
 public:
  NineSlicedBitmap(std::shared_ptr<platform::display::BitmapData> data, double size, int offsetX = 0,
                   int offsetY = 0);

  int offsetX = 0;
  int offsetY = 0;
  std::shared_ptr<platform::display::BitmapData> data;
};

}  // namespace com::corvix::components
