// Local, Global and Heap memory blocks.
//
// Every block carries a small header in front of its data that records its size, so that
// GlobalSize and HeapSize are exact. A moveable block is reached through a handle record
// that holds the block pointer and the lock count.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "win/kernel.h"
#include "kx2/PlatformState.h"

namespace {

constexpr uint32_t kFixedMagic = 0x4B583246;  // "KX2F"

// Sits in front of every block's data; data pointers handed out are always the header's address
// plus one header, and HeaderOf steps back by the same amount.
struct alignas(16) BlockHeader {
  uint32_t magic;
  uint32_t flags;
  size_t size;
};
static_assert(sizeof(BlockHeader) == 16, "keeps the data 16-byte aligned");

// A moveable block's handle is the address of this record, not of the data, so the handle stays
// the same when ReAlloc moves the data; data always points at a block registered in FixedBlocks.
struct MoveableHandle {
  void* data;
  size_t size;
  UINT flags;
  UINT lockCount;
};

// Every live block and handle is registered, so that a stale or foreign pointer is
// refused without ever being read.
std::mutex g_lock;
// Keyed by the record's own address, so a lookup by handle needs no read through the pointer.
std::unordered_map<void*, MoveableHandle*>& Moveables() {
  static auto* map = kx2::KeepUntilPlatformUnload(new std::unordered_map<void*, MoveableHandle*>);
  return *map;
}
std::unordered_set<const void*>& FixedBlocks() {
  static auto* set = kx2::KeepUntilPlatformUnload(new std::unordered_set<const void*>);
  return *set;
}

// The header of a registered block; g_lock must be held.
BlockHeader* HeaderOf(const void* data) {
  // The set lookup comes before any arithmetic, so an unregistered pointer is refused without
  // touching memory before it.
  if (!data || !FixedBlocks().count(data)) return nullptr;
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(data)) - sizeof(BlockHeader));
}

// g_lock must be held for the three below.
void* AllocData(size_t size, bool zero) {
  // The requested size is stored, not the allocated one, so a 10-byte request reports 10 whatever
  // the allocator rounds to.
  auto* h = static_cast<BlockHeader*>(zero ? std::calloc(1, sizeof(BlockHeader) + size)
                                           : std::malloc(sizeof(BlockHeader) + size));
  if (!h) return nullptr;
  h->magic = kFixedMagic;
  h->flags = 0;
  h->size = size;
  FixedBlocks().insert(h + 1);
  return h + 1;
}

void FreeData(void* data) {
  if (BlockHeader* h = HeaderOf(data)) {
    FixedBlocks().erase(data);
    std::free(h);
  }
}

void* ReallocData(void* data, size_t size, bool zero) {
  // If realloc fails the old block is untouched and stays registered, so the caller still owns
  // valid data.
  BlockHeader* h = HeaderOf(data);
  if (!h) return nullptr;
  size_t old = h->size;
  auto* n = static_cast<BlockHeader*>(std::realloc(h, sizeof(BlockHeader) + size));
  if (!n) return nullptr;
  FixedBlocks().erase(data);
  // Only the grown tail is cleared: growing from 10 to 16 bytes with zero set clears bytes 10 to
  // 15 and keeps 0 to 9.
  if (zero && size > old) std::memset(reinterpret_cast<char*>(n + 1) + old, 0, size - old);
  n->size = size;
  FixedBlocks().insert(n + 1);
  return n + 1;
}

MoveableHandle* FindMoveable(HGLOBAL h) {
  auto it = Moveables().find(h);
  return it == Moveables().end() ? nullptr : it->second;
}

HGLOBAL Alloc(UINT flags, SIZE_T bytes) {
  bool zero = (flags & GMEM_ZEROINIT) != 0;
  std::lock_guard<std::mutex> guard(g_lock);
  void* data = AllocData(bytes, zero);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A fixed block's HGLOBAL is its data pointer itself; only GMEM_MOVEABLE adds a handle record.
  if (!(flags & GMEM_MOVEABLE)) return data;
  auto* m = new (std::nothrow) MoveableHandle{data, bytes, flags, 0};
  if (!m) {
    FreeData(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // If the record cannot be made, the data block is freed so that nothing stays registered without
  // an owner.
  Moveables()[m] = m;
  return m;
}

LPVOID Lock(HGLOBAL h) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (MoveableHandle* m = FindMoveable(h)) {
    // The count stops at GMEM_LOCKCOUNT instead of wrapping, so GlobalFlags never reads a wrapped
    // count.
    if (m->lockCount < GMEM_LOCKCOUNT) ++m->lockCount;
    return m->data;
  }
  if (HeaderOf(h)) return h;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL Unlock(HGLOBAL h) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (MoveableHandle* m = FindMoveable(h)) {
    // Locking twice then unlocking gives TRUE, the next unlock FALSE with NO_ERROR, and a third
    // FALSE with ERROR_NOT_LOCKED.
    if (m->lockCount == 0) {
      SetLastError(ERROR_NOT_LOCKED);
      return FALSE;
    }
    if (--m->lockCount > 0) return TRUE;
    SetLastError(NO_ERROR);  // unlocked: FALSE with no error, as Win32 reports it
    return FALSE;
  }
  return TRUE;  // fixed blocks have no lock count
}

SIZE_T Size(HGLOBAL h) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (MoveableHandle* m = FindMoveable(h)) return m->size;
  if (BlockHeader* b = HeaderOf(h)) return b->size;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// Returns null on success and hands back the handle on failure, so callers test the result against
// null.
HGLOBAL Free(HGLOBAL h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  if (MoveableHandle* m = FindMoveable(h)) {
    // The record leaves the map before its data and itself are freed, all under g_lock, so no
    // other call can find a half-freed handle.
    Moveables().erase(h);
    FreeData(m->data);
    delete m;
    return nullptr;
  }
  if (HeaderOf(h)) {
    FreeData(h);
    return nullptr;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return h;
}

HGLOBAL ReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
  bool zero = (flags & GMEM_ZEROINIT) != 0;
  std::lock_guard<std::mutex> guard(g_lock);
  if (MoveableHandle* m = FindMoveable(h)) {
    // With GMEM_MODIFY neither size nor data changes, for moveable and fixed blocks alike.
    if (flags & GMEM_MODIFY) return h;  // only attributes change; we keep none that matter
    void* data = ReallocData(m->data, bytes, zero);
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    m->data = data;
    m->size = bytes;
    return h;
  }
  BlockHeader* header = HeaderOf(h);
  if (!header) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) return h;
  // A fixed block may move only when the caller allows it.
  if (!(flags & GMEM_MOVEABLE) && bytes > header->size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = ReallocData(h, bytes, zero);
  if (!data) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return data;
}

}  // namespace

KX2_EXPORT HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Alloc(uFlags, dwBytes); }
KX2_EXPORT HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) { return ReAlloc(hMem, dwBytes, uFlags); }
KX2_EXPORT LPVOID GlobalLock(HGLOBAL hMem) { return Lock(hMem); }
KX2_EXPORT BOOL GlobalUnlock(HGLOBAL hMem) { return Unlock(hMem); }
KX2_EXPORT SIZE_T GlobalSize(HGLOBAL hMem) { return Size(hMem); }
KX2_EXPORT HGLOBAL GlobalFree(HGLOBAL hMem) { return Free(hMem); }

KX2_EXPORT UINT GlobalFlags(HGLOBAL hMem) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Only the lock count is reported; a fixed block has none and reports 0, an unknown pointer
  // GMEM_INVALID_HANDLE.
  if (MoveableHandle* m = FindMoveable(hMem)) return m->lockCount & GMEM_LOCKCOUNT;
  return HeaderOf(hMem) ? 0 : GMEM_INVALID_HANDLE;
}

KX2_EXPORT HGLOBAL GlobalHandle(LPCVOID pMem) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Looks through every moveable record for one whose data is this pointer, so the cost grows with
  // the number of live moveable blocks.
  for (auto& [handle, m] : Moveables())
    if (m->data == pMem) return handle;
  if (HeaderOf(pMem)) return const_cast<void*>(pMem);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

KX2_EXPORT HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) { return Alloc(uFlags, uBytes); }
KX2_EXPORT HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return ReAlloc(hMem, uBytes, uFlags); }
KX2_EXPORT LPVOID LocalLock(HLOCAL hMem) { return Lock(hMem); }
KX2_EXPORT BOOL LocalUnlock(HLOCAL hMem) { return Unlock(hMem); }
KX2_EXPORT SIZE_T LocalSize(HLOCAL hMem) { return Size(hMem); }
KX2_EXPORT HLOCAL LocalFree(HLOCAL hMem) { return Free(hMem); }

// The Heap calls below ignore their heap handle, so any value passed to them, this one included,
// reaches the same blocks.
KX2_EXPORT HANDLE GetProcessHeap() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x0EA90000)); }

KX2_EXPORT LPVOID HeapAlloc(HANDLE, DWORD dwFlags, SIZE_T dwBytes) {
  return Alloc((dwFlags & HEAP_ZERO_MEMORY) ? GMEM_ZEROINIT : 0, dwBytes);
}

KX2_EXPORT LPVOID HeapReAlloc(HANDLE, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // A moveable handle is refused here because ReAlloc would otherwise accept it and resize
    // through its record.
    if (!HeaderOf(lpMem) || FindMoveable(lpMem)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  UINT flags = (dwFlags & HEAP_ZERO_MEMORY) ? GMEM_ZEROINIT : 0;
  // Without HEAP_REALLOC_IN_PLACE_ONLY the flags allow moving; with it, ReAlloc refuses any growth
  // and allows only shrinking.
  if (!(dwFlags & HEAP_REALLOC_IN_PLACE_ONLY)) flags |= GMEM_MOVEABLE;
  return ReAlloc(lpMem, dwBytes, flags);
}

KX2_EXPORT SIZE_T HeapSize(HANDLE, DWORD, LPCVOID lpMem) {
  std::lock_guard<std::mutex> guard(g_lock);
  BlockHeader* h = HeaderOf(lpMem);
  // An unknown or null pointer yields the all-ones size rather than 0, so a zero-byte block can be
  // told from a failure.
  return h ? h->size : static_cast<SIZE_T>(-1);
}

KX2_EXPORT BOOL HeapFree(HANDLE, DWORD, LPVOID lpMem) {
  // Freeing null succeeds and changes nothing, unlike an unregistered pointer, which sets
  // ERROR_INVALID_PARAMETER.
  if (!lpMem) return TRUE;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!HeaderOf(lpMem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FreeData(lpMem);
  return TRUE;
}
