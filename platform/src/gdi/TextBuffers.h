// The buffers a text call lays a string out in, lent by the calling thread.
//
// Drawing and measuring text needs a handful of arrays as long as the string (glyphs, their
// fonts and advances, their places and images, the clip). A thread keeps a few sets between
// calls, so that a call allocates nothing once they have grown to the strings it sees; a call
// made while every set is out (text drawn from within a measure from within ...) gets a set of
// its own. A set that grew past kKeptLength is emptied as it comes back, so that one long
// string does not keep its memory for the thread's life.
#pragma once

#include <cairo.h>

#include <array>
#include <vector>

#include "FontFaces.h"
#include "RegionOps.h"

namespace kx2::gdi {

struct TextBuffers {
  std::vector<unsigned> glyphs;
  std::vector<FontInstance*> fonts;
  std::vector<int> advances;
  std::vector<cairo_glyph_t> placed;
  std::vector<const GlyphImage*> images;
  std::vector<INT> xSteps, ySteps;  // ETO_PDY's advances apart
  Rects clip, spare;                // the visible parts, and room to work them out

  static constexpr size_t kKeptLength = 4096;
  void Trim() {
    if (glyphs.capacity() > kKeptLength || placed.capacity() > kKeptLength || xSteps.capacity() > kKeptLength ||
        clip.capacity() > kKeptLength || spare.capacity() > kKeptLength)
      *this = TextBuffers{};
  }
};

class LentTextBuffers {
 public:
  LentTextBuffers() : lent_(Take()) {}
  ~LentTextBuffers() {
    if (lent_ == &own_) return;
    lent_->Trim();
    --Shelf().lent;
  }
  LentTextBuffers(const LentTextBuffers&) = delete;
  LentTextBuffers& operator=(const LentTextBuffers&) = delete;

  TextBuffers& operator*() const { return *lent_; }
  TextBuffers* operator->() const { return lent_; }

 private:
  struct Kept {
    std::array<TextBuffers, 3> sets;
    size_t lent = 0;  // sets[0 .. lent) are out, lent and given back last out, first in
  };
  static Kept& Shelf() {
    thread_local Kept kept;
    return kept;
  }
  TextBuffers* Take() {
    Kept& kept = Shelf();
    return kept.lent < kept.sets.size() ? &kept.sets[kept.lent++] : &own_;
  }

  TextBuffers own_;
  TextBuffers* lent_;
};

}  // namespace kx2::gdi
