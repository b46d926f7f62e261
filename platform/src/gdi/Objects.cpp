// The GDI handle table, live counts, stock objects, and the calls common to every object:
// DeleteObject, GetObjectW, GetObjectType, GetStockObject, SelectObject, GetCurrentObject.
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <kx2/ErrorBoundary.h>
#include <kx2/GdiCairo.h>
#include <win/kernel.h>

#include "Dc.h"
#include "Font.h"
#include "kx2/PointerArgs.h"
#include "kx2/PlatformState.h"

namespace kx2::gdi {
namespace {

// One live counter per object type, picked by type % kKinds: the OBJ_ type numbers of Windows all
// lie below 16, so each type keeps a counter of its own. The counts are only ever read as totals,
// which is why relaxed ordering is enough.
constexpr int kKinds = 16;
std::atomic<long> g_live[kKinds];

// Maps each handle value to the object it names. The table's shared_ptr is the reference that
// DeleteObject drops, while a DC holding a selected object keeps its own.
struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  // Far above the kernel table's values, so a GDI handle never names a kernel object.
  uintptr_t next = uintptr_t{1} << 40;

  // Objects the program never deleted, when the platform is unloaded (kx2/PlatformState.h).
  void EmptyAtUnload() {
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> doomed;  // destroyed outside the lock
    // The guard is declared after `doomed`, so the lock is released first and every object's
    // destructor runs outside it. Swapping these two declarations would run those destructors
    // under the lock.
    std::lock_guard<std::mutex> guard(lock);
    doomed.swap(objects);
  }
};

Table& Objects() {
  // Outlives static destructors that free objects; freed only when the platform is unloaded.
  static Table* table = KeepUntilPlatformUnload(new Table);
  return *table;
}

}  // namespace

// Counting in the constructor and destructor keeps LiveObjects right however an object dies,
// including the last shared_ptr going away after DeleteObject.
GdiObject::GdiObject(DWORD t) : type(t) { g_live[t % kKinds].fetch_add(1, std::memory_order_relaxed); }
GdiObject::~GdiObject() { g_live[type % kKinds].fetch_sub(1, std::memory_order_relaxed); }

// Handles are never reused: each insertion takes `next` and steps it by 4, so the first is 1 << 40
// and the second (1 << 40) + 4. A stale handle therefore looks up as nothing rather than as a
// newer object. The object is given its handle before it enters the table.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object) {
  Table& t = Objects();
  std::lock_guard<std::mutex> guard(t.lock);
  const uintptr_t value = t.next;
  t.next += 4;
  object->handle = reinterpret_cast<HGDIOBJ>(value);
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle) {
  // A null handle is answered without taking the lock. The copy returned keeps the object alive
  // for the caller even if another thread deletes it meanwhile.
  if (!handle) return nullptr;
  Table& t = Objects();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

// Returns false for a handle not in the table. Only the table's reference is dropped; the object
// is destroyed here only when no DC or caller still holds it.
bool RemoveObject(HGDIOBJ handle) {
  std::shared_ptr<GdiObject> doomed;  // freed outside the lock
  Table& t = Objects();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

long LiveObjects(DWORD type) { return g_live[type % kKinds].load(std::memory_order_relaxed); }

std::shared_ptr<Dc> LookupDc(HDC hdc) { return LookupAs<Dc>(hdc); }

namespace {

template <class T>
std::shared_ptr<T> MakeStock(std::shared_ptr<T> object) {
  // The stock flag is set before insertion, so DeleteObject never finds the object unflagged.
  // Stock objects stay in the table until the platform unloads.
  object->stock = true;
  InsertObject(object);
  return object;
}

// brushes[i] answers stock index i, with WHITE_BRUSH being 0: white, light grey, grey, dark grey
// and black, then the null brush at NULL_BRUSH. pens[i] answers WHITE_PEN + i: white, black, then
// a null pen.
struct Stock {
  std::shared_ptr<Brush> brushes[6];
  std::shared_ptr<Pen> pens[3];
  std::shared_ptr<Brush> dcBrush;
  std::shared_ptr<Pen> dcPen;
  std::shared_ptr<Bitmap> bitmap;

  Stock() {
    const COLORREF greys[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    for (int i = 0; i < 6; ++i) {
      auto b = std::make_shared<Brush>();
      if (i < 5)
        b->color = greys[i];
      else
        b->style = BS_NULL;
      brushes[i] = MakeStock(b);
    }
    const COLORREF penColours[3] = {0xFFFFFF, 0, 0};
    for (int i = 0; i < 3; ++i) {
      auto p = std::make_shared<Pen>();
      p->color = penColours[i];
      if (i == 2) p->style = PS_NULL;
      pens[i] = MakeStock(p);
    }
    // The DC brush and pen are stock objects of their own. When drawing, their colours come from
    // each DC's state, recognised by comparing handles.
    dcBrush = MakeStock(std::make_shared<Brush>());
    dcBrush->color = 0xFFFFFF;
    dcPen = MakeStock(std::make_shared<Pen>());
    // The default bitmap: 1 x 1 at 1 bit per pixel, with the first word of its storage cleared.
    auto b = std::make_shared<Bitmap>();
    b->Allocate(1, 1, 1);
    b->own[0] = 0;
    bitmap = MakeStock(b);
  }
};

Stock& Stocks() {
  // Made on first use, which inserts every stock object into the handle table; kept until the
  // platform unloads.
  static Stock* stock = KeepUntilPlatformUnload(new Stock);
  return *stock;
}

}  // namespace

// `index` runs from WHITE_PEN to NULL_PEN. StockBrush takes WHITE_BRUSH to NULL_BRUSH as it
// stands.
std::shared_ptr<Pen> StockPen(int index) { return Stocks().pens[index - WHITE_PEN]; }
std::shared_ptr<Brush> StockBrush(int index) { return Stocks().brushes[index]; }
std::shared_ptr<Bitmap> DefaultBitmap() { return Stocks().bitmap; }

bool SelectBitmap(Dc& dc, std::shared_ptr<Bitmap> bitmap) {
  // A non-stock bitmap may be selected into only one DC at a time; selecting it into a second DC
  // fails until the first lets it go. Reselecting the current bitmap succeeds with no change. The
  // outgoing bitmap is released only if it records this DC. Stock bitmaps never record a DC, so
  // the default bitmap can sit in any number of DCs.
  if (bitmap.get() == dc.state.bitmap.get()) return true;
  if (!bitmap->stock && bitmap->selectedIn && bitmap->selectedIn != &dc) return false;
  if (dc.state.bitmap && dc.state.bitmap->selectedIn == &dc) dc.state.bitmap->selectedIn = nullptr;
  if (!bitmap->stock) bitmap->selectedIn = &dc;
  dc.state.bitmap = std::move(bitmap);
  return true;
}

}  // namespace kx2::gdi

using namespace kx2::gdi;

KX2_EXPORT BOOL DeleteObject(HGDIOBJ ho) {
  return kx2::Guard(FALSE, [&]() -> BOOL {
    auto object = LookupObject(ho);
    // DCs are refused as bad handles. Stock objects report success and stay in the table; anything
    // else leaves it.
    if (!object || object->type == OBJ_DC || object->type == OBJ_MEMDC) return BadHandle(FALSE);
    if (object->stock) return TRUE;
    // A selected object lives on through its DC's reference until it is deselected.
    RemoveObject(ho);
    return TRUE;
  });
}

KX2_EXPORT DWORD GetObjectType(HGDIOBJ h) {
  auto object = LookupObject(h);
  if (!object) return BadHandle(0u);
  return object->type;
}

// With `pv` null, the size a full record needs is returned. Otherwise at most `c` bytes are copied
// and their count returned, so a LOGPEN asked for with c = 8 gets its first 8 bytes and the answer
// 8. A `c` of 0 or less, or a `pv` that is not a pointer, gets 0.
KX2_EXPORT int GetObjectW(HANDLE h, int c, LPVOID pv) {
  return kx2::Guard(0, [&]() -> int {
    auto object = LookupObject(h);
    if (!object) return BadHandle(0);
    auto copy = [&](const void* record, int size) -> int {
      if (!pv) return size;
      if (c <= 0 || kx2::RejectNotAPointer(pv)) return 0;
      const int n = c < size ? c : size;
      std::memcpy(pv, record, static_cast<size_t>(n));
      return n;
    };
    switch (object->type) {
      case OBJ_BITMAP: {
        auto* b = static_cast<Bitmap*>(object.get());
        DIBSECTION ds{};
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        ds.dsBm.bmPlanes = 1;
        // A DIB section can report either its BITMAP or its whole DIBSECTION with header, masks
        // and bits; which one is copied depends on `c` alone.
        if (b->IsDibSection()) {
          ds.dsBm.bmBitsPixel = static_cast<WORD>(b->dib.bitCount);
          ds.dsBm.bmWidthBytes = static_cast<LONG>(b->dib.stride);
          ds.dsBm.bmBits = b->dibBits;
          ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
          ds.dsBmih.biWidth = b->width;
          ds.dsBmih.biHeight = b->dib.topDown ? -b->height : b->height;
          ds.dsBmih.biPlanes = 1;
          ds.dsBmih.biBitCount = static_cast<WORD>(b->dib.bitCount);
          ds.dsBmih.biCompression = b->dib.compression;
          ds.dsBmih.biSizeImage = static_cast<DWORD>(b->dib.stride * static_cast<size_t>(b->height));
          ds.dsBmih.biClrUsed = static_cast<DWORD>(b->dib.colours.size());
          for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b->dib.masks[i];
          // When only a size is asked for, a `c` of at least a DIBSECTION is answered with the
          // DIBSECTION's size, and a smaller one with BITMAP's.
          if (!pv) return c >= static_cast<int>(sizeof(DIBSECTION)) ? sizeof(DIBSECTION) : sizeof(BITMAP);
          if (c >= static_cast<int>(sizeof(DIBSECTION))) return copy(&ds, sizeof ds);
        } else {
          ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
          // Rows of a plain bitmap are padded to a multiple of 2 bytes: 10 pixels at 24 bits are
          // 240 bits, (240 + 15) / 16 = 15 words, so 30 bytes.
          ds.dsBm.bmWidthBytes = ((b->width * b->bitsPixel + 15) / 16) * 2;
        }
        // A buffer smaller than BITMAP gets nothing rather than part of the record, unlike the
        // other records.
        if (pv && c < static_cast<int>(sizeof(BITMAP))) return 0;
        return copy(&ds.dsBm, sizeof(BITMAP));
      }
      case OBJ_PEN: {
        auto* p = static_cast<Pen*>(object.get());
        LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
        return copy(&lp, sizeof lp);
      }
      case OBJ_BRUSH: {
        auto* b = static_cast<Brush*>(object.get());
        LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
        return copy(&lb, sizeof lb);
      }
      case OBJ_FONT:
        return copy(&static_cast<Font*>(object.get())->logfont, sizeof(LOGFONTW));
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
  });
}

KX2_EXPORT HGDIOBJ GetStockObject(int i) {
  return kx2::Guard(HGDIOBJ{}, [&]() -> HGDIOBJ {
    Stock& s = Stocks();
    if (i >= WHITE_BRUSH && i <= NULL_BRUSH) return s.brushes[i]->handle;
    if (i >= WHITE_PEN && i <= NULL_PEN) return s.pens[i - WHITE_PEN]->handle;
    if (i == DC_BRUSH) return s.dcBrush->handle;
    if (i == DC_PEN) return s.dcPen->handle;
    // Indices outside the brush and pen ranges and the two DC objects fall to StockFont. An index
    // it also does not know sets the parameter error.
    auto font = StockFont(i);
    if (font) return font->handle;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  });
}

KX2_EXPORT HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  // Returns the handle that was selected before. A bitmap goes only into a memory DC not drawn
  // over an outside surface. A region is handed to SelectClipRgn, and its result is returned in
  // the handle's place.
  return kx2::Guard(HGDIOBJ{}, [&]() -> HGDIOBJ {
    auto dc = LookupDc(hdc);
    auto object = LookupObject(h);
    if (!dc || !object) return BadHandle(HGDIOBJ{});
    HGDIOBJ old = nullptr;
    switch (object->type) {
      case OBJ_PEN:
        old = dc->state.pen->handle;
        dc->state.pen = std::static_pointer_cast<Pen>(object);
        return old;
      case OBJ_BRUSH:
        old = dc->state.brush->handle;
        dc->state.brush = std::static_pointer_cast<Brush>(object);
        return old;
      case OBJ_FONT:
        old = dc->state.font->handle;
        dc->state.font = std::static_pointer_cast<Font>(object);
        return old;
      case OBJ_BITMAP:
        if (dc->type != OBJ_MEMDC || dc->outside) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        old = dc->state.bitmap->handle;
        if (!SelectBitmap(*dc, std::static_pointer_cast<Bitmap>(object))) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
        return old;
      case OBJ_REGION:
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, h)));
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
  });
}

KX2_EXPORT HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  // Unlike SelectObject, this takes no error guard. A DC without a bitmap answers null for
  // OBJ_BITMAP.
  auto dc = LookupDc(hdc);
  if (!dc) return BadHandle(HGDIOBJ{});
  switch (type) {
    case OBJ_PEN:
      return dc->state.pen->handle;
    case OBJ_BRUSH:
      return dc->state.brush->handle;
    case OBJ_FONT:
      return dc->state.font->handle;
    case OBJ_BITMAP:
      return dc->state.bitmap ? dc->state.bitmap->handle : nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

KX2_EXPORT LONG Kx2GdiLiveObjects(DWORD type) {
  // Stock objects are made before counting, so that a count taken before first use
  // matches one taken after.
  kx2::Guard([] {
    Stocks();
    StockFont(SYSTEM_FONT);
  });
  return static_cast<LONG>(LiveObjects(type));
}

KX2_EXPORT BOOL GdiFlush() { return TRUE; }
