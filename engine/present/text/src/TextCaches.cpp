// The text-layer caches over the foundation's BaseCache, the font instance table, the glyph
// presence table and the glyph bitmap cache.
#include <kx2/LibraryStatics.h>
#include <plastrum/present/text/TextCaches.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include <win/nls.h>

#include <basalt/base_cache.h>
#include <basalt/error.h>
#include <basalt/string_util.h>
#include <plastrum/present/text/FontConfig.h>
#include <plastrum/present/text/FontTable.h>

#include "FontConfigLoad.h"
#include "FontObjectCache.h"
#include "GlyphPresenceTable.h"
#include "TextCachesDetail.h"

namespace Present::Text {
namespace {

using Basalt::Base::BaseCache;
using Basalt::Util::StringUtil;

// The key is the instance and code point; compare ignores the advance, which is the payload.
struct CharWidthItem {
  int32_t instance;
  uint32_t codePoint;
  int32_t advance;
};
// The pairs array is owned by the item once a put succeeds and is freed on release.
struct KerningItem {
  int32_t instance;
  int32_t count;
  KerningPairRecord* pairs;
};
// Keyed by face name alone; the record is owned by the item and freed on release.
struct CmapItem {
  WCHAR face[kFaceUnits];
  CmapRecord* record;
};
struct LineHeightItem {
  int32_t instance;
  int32_t height;
};

// The keyed caches by the numbers CachedItemCount takes; the font objects have a class of
// their own, so their slot stays empty.
enum { kFontObjects, kCharWidths, kKerning, kCmaps, kLineHeights, kCacheKinds };

// A direct-mapped table in front of the width cache: measuring asks the same few hundred
// characters of a font over and over, and a BaseCache lookup costs a callback per probe.
struct RecentWidth {
  // -1 marks an empty slot, which is why FindCharWidth also requires a nonnegative instance.
  int32_t instance = -1;
  uint32_t codePoint = 0;
  int32_t advance = 0;
};
// A power of two, so RecentWidthOf can mask instead of taking a remainder.
constexpr size_t kRecentWidths = 1024;

// One per library, reached only through C(). The keyed caches live in cache[] by kind, and
// recentWidths and cmapByFont memoize answers taken from them.
struct Caches {
  FontObjectCache fonts;
  void* cache[kCacheKinds] = {};
  std::array<RecentWidth, kRecentWidths> recentWidths{};
  std::vector<FontInstanceRecord> instances;
  GlyphPresenceTable presence;
  // The character map of each font index as last found, so that a lookup need not search
  // the cache by name; cleared when the cache releases the record.
  std::vector<const CmapRecord*> cmapByFont;
  GlyphBitmapCache glyphBitmaps;
};

Caches& C() {
  // The font configuration is ensured on every call, before the caches are first built.
  detail::EnsureFontConfiguration();
  // Kept until the library goes (kx2/LibraryStatics.h): the library's stop frees it.
  static Caches* caches = kx2::KeepUntilUnload(new Caches());
  return *caches;
}

int CharWidthProc(int command, void* item, void* other, LONG_PTR) {
  auto* a = static_cast<CharWidthItem*>(item);
  switch (command) {
    case Basalt::Base::kCacheHash:
      return static_cast<int>((a->codePoint & 0xFF) ^ (static_cast<uint32_t>(a->instance) * 8 + 1016) ^
                              (a->codePoint * 8));
    case Basalt::Base::kCacheCompare: {
      auto* b = static_cast<CharWidthItem*>(other);
      return a->instance == b->instance && a->codePoint == b->codePoint;
    }
    case Basalt::Base::kCacheSize:
      return 12;
    default:
      return 0;
  }
}

int KerningProc(int command, void* item, void* other, LONG_PTR) {
  auto* a = static_cast<KerningItem*>(item);
  switch (command) {
    case Basalt::Base::kCacheHash:
      return a->instance;
    case Basalt::Base::kCacheCompare:
      return a->instance == static_cast<KerningItem*>(other)->instance;
    case Basalt::Base::kCacheRelease:
      // This frees the array handed over by a successful put, so the cache owns it from then on.
      delete[] a->pairs;
      a->pairs = nullptr;
      return 0;
    case Basalt::Base::kCacheSize:
      // 8 bytes per pair plus 12 for the item, counted against the 131072-byte budget passed in
      // CreateTextCaches.
      return a->count * 8 + 12;
    default:
      return 0;
  }
}

int CmapProc(int command, void* item, void* other, LONG_PTR) {
  auto* a = static_cast<CmapItem*>(item);
  switch (command) {
    case Basalt::Base::kCacheHash:
      // Every map hashes alike and the cache has one bucket, so a lookup compares face names,
      // case-insensitively, item by item.
      return 0;
    case Basalt::Base::kCacheCompare:
      return StringUtil::Ustricmp(a->face, static_cast<CmapItem*>(other)->face) == 0;
    case Basalt::Base::kCacheRelease:
      // Memos in cmapByFont are cleared before the record is deleted, so GlyphIndexOf never
      // follows a freed record through them.
      for (auto& memo : C().cmapByFont)
        if (memo == a->record) memo = nullptr;
      delete a->record;
      a->record = nullptr;
      return 0;
    case Basalt::Base::kCacheSize:
      // The size is capped to the int range; an item without a record counts 4.
      return a->record ? static_cast<int>(std::min<uint32_t>(a->record->CacheSize(), 0x7FFFFFFF)) : 4;
    default:
      return 0;
  }
}

int LineHeightProc(int command, void* item, void* other, LONG_PTR) {
  auto* a = static_cast<LineHeightItem*>(item);
  switch (command) {
    case Basalt::Base::kCacheHash:
      return a->instance;
    case Basalt::Base::kCacheCompare:
      return a->instance == static_cast<LineHeightItem*>(other)->instance;
    case Basalt::Base::kCacheSize:
      return 8;
    default:
      return 0;
  }
}

void* MakeCache(uint32_t itemLength, int32_t maxCount, int32_t maxSize, uint32_t buckets,
                Basalt::Base::KX2CACHEPROC proc) {
  // Every cache starts with minCount 0; maxCount, maxSize and the bucket count are passed through
  // as given.
  Basalt::Base::KX2CACHEINFO info{};
  info.size = sizeof info;
  info.itemLength = itemLength;
  info.maxCount = maxCount;
  info.maxSize = maxSize;
  info.minCount = 0;
  info.bucketCount = buckets;
  info.callback = proc;
  return BaseCache::_CacheCreate(&info);
}

// The face's character map as read from a font made for it; a record without data when
// the font made is another face or has no readable map (so that it is not asked again).
std::unique_ptr<CmapRecord> LoadCmap(const WCHAR* face) {
  auto record = std::make_unique<CmapRecord>();
  // Format 0xFFFF selects no reader in CmapGlyphOfCode, so an unread map answers 0 for every code
  // and stays cached as such.
  record->format = 0xFFFF;
  HFONT font = CreateProbeFont(face);
  if (!font) return record;
  HDC dc = FontProbeDc();
  HGDIOBJ old = SelectObject(dc, font);
  WCHAR actual[LF_FACESIZE + 1] = {};
  // The system may substitute another face, so the table is read only when the face actually
  // selected matches the request, case-insensitively.
  GetTextFaceW(dc, LF_FACESIZE, actual);
  std::vector<uint8_t> bytes;
  if (StringUtil::Ustricmp(actual, face) == 0 && ReadFontTable(dc, "cmap", &bytes)) {
    CmapRecord read;
    if (ReadCmap(bytes.data(), bytes.size(), &read)) *record = std::move(read);
  }
  // The old font is restored before the probe font is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  return record;
}

}  // namespace

// Linear search comparing whole records byte for byte. An index is a position in instances, which
// only grows until DestroyTextCaches.
int FindFontInstance(const FontInstanceRecord& record) {
  const auto& all = C().instances;
  for (size_t i = 0; i < all.size(); ++i)
    if (std::memcmp(&all[i], &record, sizeof record) == 0) return static_cast<int>(i);
  return -1;
}

int AppendFontInstance(const FontInstanceRecord& record) {
  auto& all = C().instances;
  try {
    // Capacity grows 24 records at a time. An allocation failure sets error 2 and answers -1 with
    // the list unchanged.
    if (all.size() == all.capacity()) all.reserve(all.size() + 24);
    all.push_back(record);
  } catch (...) {
    Basalt::Error::BaseError::_SetError(2);
    return -1;
  }
  return static_cast<int>(all.size() - 1);
}

int FontInstanceIndex(const FontInstanceRecord& record) {
  const int found = FindFontInstance(record);
  // Equal records therefore share one index.
  return found >= 0 ? found : AppendFontInstance(record);
}

int FontInstanceCount() { return static_cast<int>(C().instances.size()); }

uint32_t FontObjectHash(const LOGFONTW& logfont) { return FontObjectCache::Hash(logfont); }

HFONT FindCachedFont(const LOGFONTW& logfont) { return C().fonts.Find(logfont); }

bool PutCachedFont(const LOGFONTW& logfont, HFONT font) { return C().fonts.Put(logfont, font); }

namespace {
RecentWidth& RecentWidthOf(int instance, uint32_t codePoint) {
  // Example: code point 65 for instance 2 lands in slot (65 * 31 + 2) & 1023 = 2017 & 1023 = 993.
  // Colliding keys simply overwrite each other.
  return C().recentWidths[(codePoint * 31u + static_cast<uint32_t>(instance)) & (kRecentWidths - 1)];
}
}  // namespace

bool FindCharWidth(int instance, uint32_t codePoint, int32_t* advance) {
  void* cache = C().cache[kCharWidths];
  if (!cache) return false;
  RecentWidth& recent = RecentWidthOf(instance, codePoint);
  // The instance test keeps a lookup for instance -1 and code point 0 from matching an empty slot.
  if (recent.instance == instance && recent.codePoint == codePoint && instance >= 0) {
    if (advance) *advance = recent.advance;
    return true;
  }
  CharWidthItem key{instance, codePoint, 0};
  // On a miss in the recent table the width cache is asked, and a hit refills the slot.
  auto* hit = static_cast<CharWidthItem*>(BaseCache::_CacheGet(cache, &key));
  if (!hit) return false;
  recent = RecentWidth{instance, codePoint, hit->advance};
  if (advance) *advance = hit->advance;
  return true;
}

void PutCharWidth(int instance, uint32_t codePoint, int32_t advance) {
  if (void* cache = C().cache[kCharWidths]) {
    CharWidthItem item{instance, codePoint, advance};
    BaseCache::_CachePut(cache, &item);
    // The recent slot is set too, so the next find answers without asking the cache.
    RecentWidthOf(instance, codePoint) = RecentWidth{instance, codePoint, advance};
  }
}

bool FindLineHeight(int instance, int32_t* height) {
  void* cache = C().cache[kLineHeights];
  if (!cache) return false;
  LineHeightItem key{instance, 0};
  auto* hit = static_cast<LineHeightItem*>(BaseCache::_CacheGet(cache, &key));
  if (!hit) return false;
  if (height) *height = hit->height;
  return true;
}

void PutLineHeight(int instance, int32_t height) {
  if (void* cache = C().cache[kLineHeights]) {
    LineHeightItem item{instance, height};
    BaseCache::_CachePut(cache, &item);
  }
}

int32_t KerningPairs::Amount(WCHAR c, WCHAR d) const {
  // Pairs must be sorted by this 32-bit key, as BuildKerningArray leaves them. Example: 'A' (0x41)
  // then 'V' (0x56) gives 0x00410056.
  const uint32_t key = static_cast<uint32_t>(c) << 16 | d;
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const uint32_t k = static_cast<uint32_t>(pairs[mid].first) << 16 | pairs[mid].second;
    if (k < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The search lands on the first pair with the key, so where sets disagree on an amount, the
  // earliest set's amount is used. A missing pair answers 0.
  if (lo < count && pairs[lo].first == c && pairs[lo].second == d) return pairs[lo].amount;
  return 0;
}

std::vector<KerningPairRecord> BuildKerningArray(const std::vector<CharsetKerning>& sets) {
  std::vector<KerningPairRecord> out;
  int contributed = 0;
  for (const auto& set : sets) {
    // Rows outside the charset table are skipped.
    if (set.row < 0 || set.row >= kCharsetRows) continue;
    const UINT codePage = CharsetTable()[set.row].codePage;
    bool any = false;
    for (const KERNINGPAIR& p : set.pairs) {
      char bytes[4];
      int n = 0;
      for (WORD code : {p.wFirst, p.wSecond}) {
        // A code of 256 or more is a double-byte character written lead byte first: 0x8140 becomes
        // bytes 0x81, 0x40. Both characters are then converted together in the row's code page.
        if (code >= 256) bytes[n++] = static_cast<char>(code >> 8);
        bytes[n++] = static_cast<char>(code & 0xFF);
      }
      WCHAR units[8] = {};
      const int got = MultiByteToWideChar(codePage, 0, bytes, n, units, 8);
      // Fewer than two resulting units means the pair does not convert; only the first two units
      // are kept.
      if (got < 2) continue;
      out.push_back(KerningPairRecord{units[0], units[1], p.iKernAmount});
      any = true;
    }
    if (any) ++contributed;
  }
  auto keyOf = [](const KerningPairRecord& r) { return static_cast<uint32_t>(r.first) << 16 | r.second; };
  // A stable sort keeps set order among equal keys, which Amount relies on to take the earliest
  // set's amount.
  std::stable_sort(out.begin(), out.end(),
                   [&](const KerningPairRecord& a, const KerningPairRecord& b) { return keyOf(a) < keyOf(b); });
  // Duplicates are removed only when more than one set gave pairs, and only when the amount agrees
  // as well; a single set's pairs are left as they are.
  if (contributed > 1)
    out.erase(std::unique(out.begin(), out.end(),
                          [](const KerningPairRecord& a, const KerningPairRecord& b) {
                            return a.first == b.first && a.second == b.second && a.amount == b.amount;
                          }),
              out.end());
  return out;
}

bool LoadKerningPairs(HDC dc, int instance, KerningPairs* out);

bool GetKerningPairs(HDC dc, int instance, KerningPairs* out) {
  if (!out) return false;
  *out = KerningPairs{};
  void* cache = C().cache[kKerning];
  if (cache) {
    KerningItem key{instance, 0, nullptr};
    if (auto* hit = static_cast<KerningItem*>(BaseCache::_CacheGet(cache, &key))) {
      // The pointer is the cache's own array, valid while the item stays in the cache; out does
      // not own it.
      out->pairs = hit->pairs;
      out->count = hit->count;
      return hit->count > 0;
    }
  }
  return LoadKerningPairs(dc, instance, out);
}

// The pairs of the font selected in the DC, in each character set of its face, put in the
// kerning cache (or owned by `out` when the cache will not take them).
bool LoadKerningPairs(HDC dc, int instance, KerningPairs* out) {
  void* cache = C().cache[kKerning];
  HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
  LOGFONTW lf{};
  if (!current || GetObjectW(current, sizeof lf, &lf) == 0) return false;
  // The charset mask comes from the face's font entry, or from the first entry when the face is
  // unknown; with neither, the mask is 0 and nothing loads.
  const FontEntry* entry = FontAt(FindFace(lf.lfFaceName));
  if (!entry) entry = FontAt(0);
  const uint32_t mask = entry ? entry->charsetMask : 0;
  std::vector<CharsetKerning> sets;
  try {
    for (int row = 0; row < kCharsetRows; ++row) {
      // Each bit of the mask is one charset row, and the font is recreated in that charset to get
      // its pairs.
      if (!(mask & (1u << row))) continue;
      LOGFONTW again = lf;
      again.lfCharSet = CharsetTable()[row].charset;
      HFONT font = CreateFontIndirectW(&again);
      if (!font) continue;
      HGDIOBJ old = SelectObject(dc, font);
      CharsetKerning set;
      set.row = row;
      // The first call asks for the count; the second fills the vector, and its result trims the
      // vector to what was copied.
      const DWORD n = GetKerningPairsW(dc, 0, nullptr);
      if (n && n != GDI_ERROR_DWORD) {
        set.pairs.resize(n);
        set.pairs.resize(GetKerningPairsW(dc, n, set.pairs.data()));
      }
      SelectObject(dc, old);
      DeleteObject(font);
      if (!set.pairs.empty()) sets.push_back(std::move(set));
    }
    const std::vector<KerningPairRecord> built = BuildKerningArray(sets);
    if (built.empty()) return false;
    std::unique_ptr<KerningPairRecord[]> array(new KerningPairRecord[built.size()]);
    std::copy(built.begin(), built.end(), array.get());
    KerningItem item{instance, static_cast<int32_t>(built.size()), array.get()};
    // On a successful put the cache owns the array.
    if (cache && BaseCache::_CachePut(cache, &item)) {
      out->pairs = array.release();
    } else {
      // Refused (more pairs than the whole budget): this call uses them and frees them.
      out->pairs = array.get();
      out->owned = std::move(array);
    }
    out->count = static_cast<int>(built.size());
    return true;
  } catch (const std::bad_alloc&) {
    Basalt::Error::BaseError::_SetError(2);
    return false;
  }
}

const CmapRecord* FindCmapRecord(const WCHAR* face) {
  void* cache = C().cache[kCmaps];
  if (!cache || !face) return nullptr;
  CmapItem key{};
  CopyFaceName(key.face, face, kFaceUnits);
  auto* hit = static_cast<CmapItem*>(BaseCache::_CacheGet(cache, &key));
  return hit ? hit->record : nullptr;
}

unsigned GlyphIndexOf(int fontIndex, uint32_t codePoint) {
  const FontEntry* entry = FontAt(fontIndex);
  if (!entry) return 0;
  Caches& c = C();
  const size_t at = static_cast<size_t>(fontIndex);
  // A memo for this font index skips the search by name.
  if (at < c.cmapByFont.size() && c.cmapByFont[at]) return CmapGlyph(*c.cmapByFont[at], codePoint);
  const CmapRecord* record = FindCmapRecord(entry->faceName);
  std::unique_ptr<CmapRecord> owned;
  if (!record) {
    // A failed load still yields a record, so the face is cached and not probed again.
    owned = LoadCmap(entry->faceName);
    CmapItem item{};
    CopyFaceName(item.face, entry->faceName, kFaceUnits);
    item.record = owned.get();
    if (c.cache[kCmaps] && BaseCache::_CachePut(c.cache[kCmaps], &item)) {
      record = owned.release();
    } else {
      // Refused (a map larger than the whole budget): used for this call, then freed.
      record = owned.get();
    }
  }
  // Only a record the cache holds is memoized. A refused one is freed when owned goes out of scope
  // after this lookup.
  if (!owned) {
    if (c.cmapByFont.size() <= at) c.cmapByFont.resize(at + 1, nullptr);
    c.cmapByFont[at] = record;
  }
  return CmapGlyph(*record, codePoint);
}

int LookupGlyphPresence(uint32_t keyLow, uint32_t keyHigh, int* answer) {
  return C().presence.Lookup(keyLow, keyHigh, answer);
}

void StoreGlyphPresence(uint32_t keyLow, uint32_t keyHigh, int answer) { C().presence.Store(keyLow, keyHigh, answer); }

int GlyphPresenceFilled() { return C().presence.Filled(); }

bool HasGlyph(int slot, int fontIndex, uint32_t codePoint) {
  // The key holds the font index in 12 bits: other indexes would meet other fonts' keys.
  const bool keyed = fontIndex >= 0 && fontIndex <= 0xFFF && slot >= 0 && slot <= 0xFFFFF;
  // Example: font index 5, code point 0x4E2D and slot 3 give low 0x04E2D005 and high 0x00003000.
  // Low holds the index and the code point's low 20 bits; high holds the slot and the code point's
  // top 12 bits.
  const uint32_t low = static_cast<uint32_t>(fontIndex) | codePoint << 12;
  const uint32_t high = static_cast<uint32_t>(slot) << 12 | ((codePoint >> 20) & 0xFFF);
  int answer = 0;
  if (keyed && LookupGlyphPresence(low, high, &answer)) return answer != 0;
  // Any glyph index above 0 counts as present. Unkeyed requests are answered fresh each time and
  // not stored.
  answer = GlyphIndexOf(fontIndex, codePoint) > 0 ? 1 : 0;
  if (keyed) StoreGlyphPresence(low, high, answer);
  return answer != 0;
}

int CreateGlyphBitmapCache(GlyphBitmapCache* cache) {
  if (!cache) return 0;
  // The cache is marked usable only after both 8192-byte pools exist; a failed allocation frees
  // both and answers 0.
  cache->usable = false;
  try {
    cache->pools[0].reset(new uint8_t[8192]);
    cache->pools[1].reset(new uint8_t[8192]);
  } catch (const std::bad_alloc&) {
    cache->pools[0].reset();
    cache->pools[1].reset();
    return 0;
  }
  cache->list = nullptr;
  std::fill(std::begin(cache->buckets), std::end(cache->buckets), nullptr);
  cache->bytes = 0;
  cache->usable = true;
  return 1;
}

void EmptyGlyphBitmapCache(GlyphBitmapCache* cache) {
  if (!cache) return;
  GlyphBitmapEntry* e = cache->list;
  while (e) {
    GlyphBitmapEntry* next = e->next;
    // Each entry is unlinked from its bucket chain, found by the same (fontInstance ^ glyph) %
    // kBuckets index, before it is deleted.
    GlyphBitmapEntry** link = &cache->buckets[(e->fontInstance ^ e->glyph) % GlyphBitmapCache::kBuckets];
    while (*link && *link != e) link = &(*link)->chain;
    if (*link) *link = e->chain;
    // The byte count never goes below 0.
    cache->bytes -= std::min(cache->bytes, e->Bytes());
    delete e;
    e = next;
  }
  cache->list = nullptr;
  // Buckets and byte count are reset whatever the walk left.
  std::fill(std::begin(cache->buckets), std::end(cache->buckets), nullptr);
  cache->bytes = 0;
}

void FreeGlyphBitmapCache(GlyphBitmapCache* cache) {
  if (!cache) return;
  EmptyGlyphBitmapCache(cache);
  cache->pools[0].reset();
  cache->pools[1].reset();
  cache->usable = false;
}

GlyphBitmapCache* TextGlyphBitmapCache() { return &C().glyphBitmaps; }

int CachedItemCount(int which) {
  // Font objects are counted by FontObjectCache; an unknown kind, or a cache not made, counts 0.
  if (which == kFontObjects) return C().fonts.Count();
  if (which < 0 || which >= kCacheKinds || !C().cache[which]) return 0;
  return BaseCache::_CacheGetCount(C().cache[which], -1);
}

namespace {

void CreateLineHeightCache() {
  Caches& c = C();
  // At most 32 line heights are kept.
  if (!c.cache[kLineHeights]) c.cache[kLineHeights] = MakeCache(sizeof(LineHeightItem), 32, 0, 1009, &LineHeightProc);
}

// A table that cannot be made is simply not used.
void CreateGlyphPresenceTable() { C().presence.Create(); }

}  // namespace

namespace detail {

bool CreateTextCaches() {
  Caches& c = C();
  const bool fonts = c.fonts.Create();
  // Widths are limited to 2018 items over 1009 buckets, kerning to a 131072-byte budget over 7
  // buckets, and maps to 2097152 bytes in one bucket. Each cache is made only when missing, so a
  // repeated call fills in what an earlier one could not.
  if (!c.cache[kCharWidths]) c.cache[kCharWidths] = MakeCache(sizeof(CharWidthItem), 2018, 0, 1009, &CharWidthProc);
  if (!c.cache[kKerning]) c.cache[kKerning] = MakeCache(sizeof(KerningItem), 0, 131072, 7, &KerningProc);
  if (!c.cache[kCmaps]) c.cache[kCmaps] = MakeCache(sizeof(CmapItem), 0, 2097152, 1, &CmapProc);
  CreateLineHeightCache();
  CreateGlyphPresenceTable();
  CreateGlyphBitmapCache(&c.glyphBitmaps);
  // The result is false when any keyed cache, the font objects or the presence table is missing;
  // the bitmap cache's outcome does not affect it.
  for (int kind = kCharWidths; kind < kCacheKinds; ++kind)
    if (!c.cache[kind]) return false;
  return fonts && c.presence.Exists();
}

void DestroyTextCaches() {
  Caches& c = C();
  c.fonts.Destroy();
  // Every cache is deleted and its slot emptied, so CreateTextCaches can rebuild them.
  for (void*& cache : c.cache) {
    if (cache) BaseCache::_CacheDelete(cache);
    cache = nullptr;
  }
  c.cmapByFont.clear();
  // The recent widths return to instance -1, so no advance outlives its cache.
  c.recentWidths.fill(RecentWidth{});
  c.presence.Free();
  // Swapping with an empty vector frees the instance storage, not only its elements; indexes
  // handed out earlier no longer refer to anything.
  std::vector<FontInstanceRecord>().swap(c.instances);
  FreeGlyphBitmapCache(&c.glyphBitmaps);
}

}  // namespace detail
}  // namespace Present::Text
