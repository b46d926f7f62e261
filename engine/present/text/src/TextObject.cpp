// Text objects and their pool.
#include <kx2/LibraryStatics.h>
#include <plastrum/present/text/TextObject.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include <basalt/error.h>
#include <plastrum/present/text/FontConfig.h>

namespace Present::Text {
namespace {

// Cap on the number of reused objects: the first 10 objects ever created join `pooled` and are
// kept for reuse, and any object made while all 10 exist goes into `loose` and is deleted when its
// last use is freed.
constexpr size_t kPoolSize = 10;

// Pooled objects are recycled by clearing kTextObjectInUse, so they stay in `pooled` for good;
// `loose` only records which extra objects FreeTextObject may delete, so a pointer found in
// neither is refused.
struct ObjectPool {
  std::vector<TextObject*> pooled;
  std::unordered_set<TextObject*> loose;  // handed out beside the pool
};

ObjectPool& ThePool() {
  // Kept until the library goes (kx2/LibraryStatics.h): the library's stop empties it.
  static ObjectPool* pool = kx2::KeepUntilUnload(new ObjectPool());
  return *pool;
}

// Writes at most 32 units into the slot and sets faceState to exactly 1, dropping any other bits
// it held.
void SetFace(TextSlot* slot, const WCHAR* face) {
  CopyFaceName(slot->faceName, face, 32);
  slot->faceState = 1;
}

}  // namespace

// For each of the two slots, keeps the face when it is installed (slot 1 must also pass
// IsEastAsianCapable on its charset mask) and marks it by OR-ing 1 into faceState. Otherwise it
// takes, in order, the configured sub face when slot 1 already names it and its flag is set, then
// the face's substitute, then the slot's default face.
void ResolveSlotFaces(TextFormat* format) {
  for (int s = 0; s < 2; ++s) {
    TextSlot& slot = format->slots[s];
    // Forces a terminator so FindFace and the memcmp below never read past the 32-unit name.
    slot.faceName[31] = 0;
    const FontEntry* entry = FontAt(FindFace(slot.faceName));
    if (entry && (s == 0 || IsEastAsianCapable(entry->charsetMask))) {
      slot.faceState |= 1;
      continue;
    }
    const DefaultFace& sub = GetDefaultFace(kSubFace);
    if (s == 1 && sub.flag && std::memcmp(slot.faceName, sub.faceName, sizeof slot.faceName) == 0) {
      SetFace(&slot, sub.faceName);
      continue;
    }
    WCHAR substitute[kFaceUnits];
    if (SubstituteFace(slot.faceName, substitute, kFaceUnits))
      SetFace(&slot, substitute);
    else
      SetFace(&slot, GetDefaultFace(s == 0 ? kMainFace : kSubFace).faceName);
  }
}

// True when any scalar field differs or the names differ up to and including their first shared
// terminator; units after a terminator both names reach at the same place are ignored.
bool SlotsDiffer(const TextSlot& a, const TextSlot& b) {
  if (a.faceState != b.faceState || a.size != b.size || a.width != b.width || a.widthPercent != b.widthPercent ||
      a.extra != b.extra)
    return true;
  for (int i = 0; i < 32; ++i) {
    if (a.faceName[i] != b.faceName[i]) return true;
    if (!a.faceName[i]) break;
  }
  return false;
}

// Resolves faces on the object's own copy of the format before looking up fontIndex, so the
// indexes match the faces that will actually be used. The existing flags are OR-ed rather than
// replaced, which keeps the pool's InUse and Pooled bits.
void InitTextObject(TextObject* object, const TextFormat& format) {
  if (!object) return;
  object->useCount = 0;
  object->format = format;
  ResolveSlotFaces(&object->format);
  object->flags |= kTextObjectOneFont | kTextObjectOneSize;
  for (int s = 0; s < 2; ++s) object->fontIndex[s] = FindFace(object->format.slots[s].faceName);
  const TextSlot& a = object->format.slots[0];
  const TextSlot& b = object->format.slots[1];
  // Differing faces or widths clear only OneFont; a differing size below clears both, since two
  // sizes also rule out one font.
  if (SlotsDiffer(a, b)) object->flags &= static_cast<uint16_t>(~kTextObjectOneFont);
  if (a.size != b.size) object->flags &= static_cast<uint16_t>(~(kTextObjectOneFont | kTextObjectOneSize));
}

// Reuses the first pooled object whose InUse bit is clear; otherwise it allocates, adding the
// object to `pooled` while fewer than 10 are there and to `loose` after that. A reused object
// keeps its previous format, which InitTextObject is expected to overwrite.
TextObject* AcquireTextObject() {
  ObjectPool& pool = ThePool();
  TextObject* object = nullptr;
  for (TextObject* p : pool.pooled)
    if (!(p->flags & kTextObjectInUse)) {
      object = p;
      object->flags |= kTextObjectInUse;
      break;
    }
  try {
    if (!object) {
      object = new TextObject{};
      if (pool.pooled.size() < kPoolSize) {
        pool.pooled.push_back(object);
        object->flags = kTextObjectInUse | kTextObjectPooled;
      } else {
        pool.loose.insert(object);
        object->flags = 0;
      }
    }
  } catch (const std::bad_alloc&) {
    // `object` is null when `new` itself threw; when push_back or insert threw it is the new,
    // unregistered object, so deleting it leaks nothing.
    delete object;
    Basalt::Error::BaseError::_SetError(2);
    return nullptr;
  }
  // A reused pooled object comes back with useCount 0, because FreeTextObject clears InUse only
  // once the count reaches 0, so each acquire leaves the count at 1.
  ++object->useCount;
  return object;
}

// Returns true only when this call drops the last use; null, unknown pointers, pooled objects
// already free, and objects still in use all return false.
bool FreeTextObject(TextObject* object) {
  if (!object) return false;
  ObjectPool& pool = ThePool();
  const bool pooled = std::find(pool.pooled.begin(), pool.pooled.end(), object) != pool.pooled.end();
  const auto loose = pool.loose.find(object);
  if (!pooled && loose == pool.loose.end()) return false;
  // Stops a second free of a recycled pooled object from driving its useCount below zero.
  if (pooled && !(object->flags & kTextObjectInUse)) return false;
  --object->useCount;
  if (object->useCount > 0) return false;
  if (pooled) {
    object->flags &= static_cast<uint16_t>(~kTextObjectInUse);
  } else {
    pool.loose.erase(loose);
    delete object;
  }
  return true;
}

// Deletes only the pooled objects; loose ones stay in their set, still owned by whoever acquired
// them.
void ReleaseTextObjectPool() {
  ObjectPool& pool = ThePool();
  for (TextObject* p : pool.pooled) {
    p->flags &= static_cast<uint16_t>(~kTextObjectPooled);
    p->useCount = 0;
    delete p;
  }
  pool.pooled.clear();
}

int PooledTextObjectCount() { return static_cast<int>(ThePool().pooled.size()); }

int LooseTextObjectCount() { return static_cast<int>(ThePool().loose.size()); }

}  // namespace Present::Text
