// Keeping the fonts the text layer creates, so laying out text does not make a font per run.
#include "FontObjectCache.h"

#include <cstring>

#include <basalt/base_cache.h>

namespace Present::Text {
namespace {

using Basalt::Base::BaseCache;

// One cache slot: the logfont is the whole key, and the font handle is released with the slot.
struct FontObjectItem {
  LOGFONTW logfont;
  HFONT font;
};

// One callback serves every cache operation; hashing and comparing look only at the logfont, so a
// lookup key needs no font.
int FontObjectProc(int command, void* item, void* other, LONG_PTR) {
  auto* a = static_cast<FontObjectItem*>(item);
  switch (command) {
    case Basalt::Base::kCacheHash:
      // The unsigned hash is handed back as an int, so large hashes arrive as negative numbers.
      return static_cast<int>(FontObjectCache::Hash(a->logfont));
    case Basalt::Base::kCacheCompare:
      return FontObjectCache::SameFont(a->logfont, static_cast<FontObjectItem*>(other)->logfont);
    case Basalt::Base::kCacheRelease:
      // Releasing a slot deletes its font, which is how Destroy and eviction free the GDI objects.
      if (a->font) DeleteObject(a->font);
      return 0;
    case Basalt::Base::kCacheSize:
      return 96;
    default:
      return 0;
  }
}

}  // namespace

uint32_t FontObjectCache::Hash(const LOGFONTW& lf) {
  uint32_t h = static_cast<uint32_t>(lf.lfWidth) + 4u * lf.lfItalic + 8u * static_cast<uint32_t>(lf.lfWeight);
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) h = h * 33 + lf.lfFaceName[i];
  return h ^
         (lf.lfPitchAndFamily + 2u * static_cast<uint32_t>(lf.lfEscapement) + 4u * static_cast<uint32_t>(lf.lfHeight));
}

bool FontObjectCache::SameFont(const LOGFONTW& a, const LOGFONTW& b) {
  if (std::memcmp(&a, &b, 28) != 0) return false;
  // Face names are compared only up to the first terminator, so units after it never make two
  // fonts differ.
  for (int i = 0; i < LF_FACESIZE; ++i) {
    if (a.lfFaceName[i] != b.lfFaceName[i]) return false;
    if (!a.lfFaceName[i]) return true;
  }
  return true;
}

bool FontObjectCache::Create() {
  // A second Create keeps the existing cache and its fonts.
  if (cache_) return true;
  Basalt::Base::KX2CACHEINFO info{};
  info.size = sizeof info;
  info.itemLength = sizeof(FontObjectItem);
  info.maxCount = 128;
  info.maxSize = 0;
  info.minCount = 0;
  info.bucketCount = 7;
  info.callback = &FontObjectProc;
  cache_ = BaseCache::_CacheCreate(&info);
  return cache_ != nullptr;
}

void FontObjectCache::Destroy() {
  if (cache_) BaseCache::_CacheDelete(cache_);
  // Clearing the pointer makes later Find, Put and Count give their empty results instead of
  // touching a deleted cache.
  cache_ = nullptr;
}

HFONT FontObjectCache::Find(const LOGFONTW& logfont) const {
  if (!cache_) return nullptr;
  // The key's font is null because only its logfont takes part in hashing and comparing.
  FontObjectItem key{logfont, nullptr};
  auto* hit = static_cast<FontObjectItem*>(BaseCache::_CacheGet(cache_, &key));
  return hit ? hit->font : nullptr;
}

bool FontObjectCache::Put(const LOGFONTW& logfont, HFONT font) {
  if (!cache_ || !font) return false;
  FontObjectItem item{logfont, font};
  // When this fails, the caller still owns the font.
  return BaseCache::_CachePut(cache_, &item) != nullptr;
}

int FontObjectCache::Count() const { return cache_ ? BaseCache::_CacheGetCount(cache_, -1) : 0; }

}  // namespace Present::Text
