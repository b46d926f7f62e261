// The fonts the text layer created, one per distinct LOGFONTW (up to 128 live), over the
// foundation's BaseCache: two LOGFONTW records are the same font when their first 28 bytes
// (height to quality) and their face names are equal. Releasing an item deletes its font.
#pragma once

#include <cstdint>

#include <win/gdi.h>

namespace Present::Text {

class FontObjectCache {
 public:
  // Makes the cache (96-byte items, 128 of them, 7 buckets) unless it exists; false when it
  // cannot be made.
  bool Create();
  // Deletes every font the cache holds, then the cache.
  void Destroy();
  bool Exists() const { return cache_ != nullptr; }

  HFONT Find(const LOGFONTW& logfont) const;
  // The cache owns the font from here on; false when it did not take it.
  bool Put(const LOGFONTW& logfont, HFONT font);
  int Count() const;

  // h = lfWidth + 4 lfItalic + 8 lfWeight, then h = 33 h + c over the face name, XOR
  // (lfPitchAndFamily + 2 lfEscapement + 4 lfHeight), in 32 bits.
  static uint32_t Hash(const LOGFONTW& logfont);
  static bool SameFont(const LOGFONTW& a, const LOGFONTW& b);

 private:
  void* cache_ = nullptr;
};

}  // namespace Present::Text
