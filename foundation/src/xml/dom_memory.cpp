// Memory of the XML object model: documents' arenas and the thread's chunks. See
// dom_memory.h.
//
// A block is preceded by one word. For a block carved from a chunk it names the chunk
// (an even address). For a block from the heap it is a tag (odd): the arena that lists the
// block, or none; two more words before it link the block into that arena's list, so that
// an arena can free what it lists and a block can leave its list at once.
#include <basalt/xml/document.h>
#include <basalt/xml/dom_memory.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include <kx2/Assert.h>
#include <win/kernel.h>

#include "dom_arena.h"

namespace Basalt::XMLDom {

struct Chunk {
  // For a thread's chunk: blocks still alive, plus kOpenBias while the thread carves from
  // it. For an arena's chunk: 1 while the arena lives, plus one for each object taken out
  // of the arena's document that still lies in the chunk.
  std::atomic<int64_t> live;
  DomArena* arena;  // null for a thread's chunk
  Chunk* next;      // the arena's chunks
  size_t bytes;
};

struct HeapHead {
  HeapHead* prev;
  HeapHead* next;
  uintptr_t tag;  // the listing arena's address | 1
};

struct DomArena {
  DomArena() { listed.prev = listed.next = &listed; }

  Chunk* chunks = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  size_t chunkBytes = 0;
  HeapHead listed{};  // heap blocks of the document: a ring through this sentinel
  // Objects carved elsewhere (another arena or a thread's chunk) that belong to the
  // document: each holds a count on its chunk, given back when the document is dropped.
  std::unordered_set<void*> adopted;
  // Scopes open on the document (ArenaScope): while there is one, its owners' texts are
  // carved. Kept here rather than looked up in the thread's cursor, as every text asks.
  int scopes = 0;
};

namespace {

constexpr size_t kThreadChunkBytes = 64 * 1024;
constexpr size_t kFirstArenaChunk = 4 * 1024;  // small documents stay small
constexpr size_t kLargestArenaChunk = 64 * 1024;
constexpr size_t kLargestCarved = 8 * 1024;  // larger blocks come from the heap
constexpr int64_t kOpenBias = int64_t{1} << 40;
constexpr size_t kHeader = 8;
constexpr size_t kChunkHead = (sizeof(Chunk) + 7) & ~size_t{7};
// A carved block (with its header) always fits a chunk of the largest size.
static_assert(kChunkHead + kLargestCarved + kHeader <= kLargestArenaChunk);
static_assert(sizeof(HeapHead) == 3 * kHeader);

size_t RoundUp8(size_t n) { return (n + 7) & ~size_t{7}; }

uintptr_t& WordBefore(void* p) { return *reinterpret_cast<uintptr_t*>(static_cast<char*>(p) - kHeader); }

bool IsHeap(uintptr_t word) { return word & 1; }
HeapHead* HeadOf(void* p) { return reinterpret_cast<HeapHead*>(static_cast<char*>(p) - sizeof(HeapHead)); }
DomArena* ListingArena(const HeapHead* h) { return reinterpret_cast<DomArena*>(h->tag & ~uintptr_t{1}); }

void Release(Chunk* c, int64_t count) noexcept {
  if (c->live.fetch_sub(count, std::memory_order_acq_rel) == count) std::free(c);
}

void Link(DomArena* a, HeapHead* h) noexcept {
  h->tag = reinterpret_cast<uintptr_t>(a) | 1;
  if (!a) {
    h->prev = h->next = nullptr;
    return;
  }
  h->prev = &a->listed;
  h->next = a->listed.next;
  a->listed.next->prev = h;
  a->listed.next = h;
}

void Unlink(HeapHead* h) noexcept {
  if (ListingArena(h)) {
    h->prev->next = h->next;
    h->next->prev = h->prev;
  }
  h->tag = 1;
  h->prev = h->next = nullptr;
}

void* HeapBlock(DomArena* a, size_t bytes) {
  auto* h = static_cast<HeapHead*>(std::malloc(sizeof(HeapHead) + RoundUp8(bytes)));
  if (!h) throw std::bad_alloc();
  Link(a, h);
  return h + 1;
}

struct Cursor;
void WatchThread(Cursor& cur);

// The thread's carving state: its own chunk, and the arena a scope carves from.
struct Cursor {
  Chunk* chunk = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  int64_t handedOut = 0;
  int bulkDepth = 0;
  DomArena* arena = nullptr;
  // A dropped arena's chunk kept for the next document. glibc gives the top of its heap
  // back to the system as soon as a free leaves the top large, so an arena that freed all
  // its chunks would hand back its whole heap and the next parse would fault every page in
  // again (on a virtual machine, more than the parse costs). The arena's highest chunk is
  // kept: it holds the heap below it, which the next document's chunks come from.
  Chunk* spare = nullptr;

  bool watched = false;  // its thread's end gives its chunks back (WatchThread)

  // Inside a ReleaseBatch: blocks freed from one thread's chunk in a row are counted here
  // and given back to the chunk at once (see ReleaseBatch in dom_arena.h).
  int batchDepth = 0;
  Chunk* pending = nullptr;
  int64_t pendingCount = 0;

  void Flush() noexcept {
    if (pending) Release(pending, pendingCount);
    pending = nullptr;
    pendingCount = 0;
  }

  // No destructor: a thread-local object with one would keep the library mapped after its
  // last FreeLibrary until the thread that made it ends. The platform's fibre-local slot
  // calls this at the thread's end instead.
  void GiveBack() {
    LetGo();
    std::free(spare);
    spare = nullptr;
    watched = false;
  }

  void LetGo() {
    if (!chunk) return;
    Release(chunk, kOpenBias - handedOut);
    chunk = nullptr;
    next = end = nullptr;
    handedOut = 0;
  }

  void* Carve(size_t need) {
    if (static_cast<size_t>(end - next) < need) {
      LetGo();
      auto* c = static_cast<Chunk*>(std::malloc(kThreadChunkBytes));
      if (!c) throw std::bad_alloc();
      new (c) Chunk{{kOpenBias}, nullptr, nullptr, kThreadChunkBytes};
      chunk = c;
      WatchThread(*this);
      next = reinterpret_cast<char*>(c) + kChunkHead;
      end = reinterpret_cast<char*>(c) + kThreadChunkBytes;
    }
    char* block = next;
    next += need;
    ++handedOut;
    *reinterpret_cast<Chunk**>(block) = chunk;
    return block + kHeader;
  }
};

// The default (dynamic) model, as for every thread-local variable of a library loaded at run
// time: an initial-exec variable takes room in the static block every thread has, which the
// C library does not fully give back when a library is loaded on one thread and unloaded on
// another, so that after some hundred such rounds the library could no longer be loaded. The
// reads cost nothing measurable here: each function takes the cursor's address once.
thread_local Cursor t_cursor;

// Gives one block back to a thread's chunk (not an arena's).
void ReleaseBlock(Chunk* c) noexcept {
  Cursor& cur = t_cursor;
  if (cur.batchDepth == 0) {
    Release(c, 1);
  } else if (cur.pending == c) {
    ++cur.pendingCount;
  } else {
    cur.Flush();
    cur.pending = c;
    cur.pendingCount = 1;
  }
}

// The slot whose callback gives a thread's chunks back when the thread ends; made on first
// use, freed with the library (FreeThreadChunks).
std::atomic<DWORD> g_cursorSlot{FLS_OUT_OF_INDEXES};

void WINAPI CursorThreadEnded(void* cursor) { static_cast<Cursor*>(cursor)->GiveBack(); }

// Called whenever the thread's cursor comes to hold a chunk.
void WatchThread(Cursor& cur) {
  if (cur.watched) return;
  DWORD slot = g_cursorSlot.load(std::memory_order_acquire);
  if (slot == FLS_OUT_OF_INDEXES) {
    const DWORD made = FlsAlloc(CursorThreadEnded);
    if (made == FLS_OUT_OF_INDEXES) return;  // the chunk then stays with the thread
    if (!g_cursorSlot.compare_exchange_strong(slot, made))
      FlsFree(made);  // another thread was quicker
    else
      slot = made;
  }
  cur.watched = FlsSetValue(slot, &cur) != FALSE;
}

// Starts a new chunk for the arena: once per many blocks, so kept out of the carving path.
// A block larger than the next chunk size takes a chunk of the largest size, which holds
// any carved block.
__attribute__((noinline)) void NewArenaChunk(DomArena* a, size_t need) {
  size_t bytes = a->chunkBytes ? a->chunkBytes : kFirstArenaChunk;
  if (kChunkHead + need > bytes) bytes = kLargestArenaChunk;
  Chunk* c = t_cursor.spare;
  if (c) {
    t_cursor.spare = nullptr;
    bytes = kLargestArenaChunk;
  } else {
    c = static_cast<Chunk*>(std::malloc(bytes));
    if (!c) throw std::bad_alloc();
  }
  new (c) Chunk{{1}, a, a->chunks, bytes};
  a->chunks = c;
  a->next = reinterpret_cast<char*>(c) + kChunkHead;
  a->end = reinterpret_cast<char*>(c) + bytes;
  a->chunkBytes = bytes < kLargestArenaChunk ? bytes * 2 : kLargestArenaChunk;
}

inline void* CarveFrom(DomArena* a, size_t need) {
  if (static_cast<size_t>(a->end - a->next) < need) NewArenaChunk(a, need);
  char* block = a->next;
  a->next += need;
  *reinterpret_cast<Chunk**>(block) = a->chunks;
  return block + kHeader;
}

#if defined(__SANITIZE_ADDRESS__)
#define KX2_XML_CARVE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX2_XML_CARVE 0
#endif
#endif
#ifndef KX2_XML_CARVE
#define KX2_XML_CARVE 1
#endif

// Under the address sanitizer every block comes from the heap (listed in its arena all the
// same), so that a use after free of a node or a text is caught.
constexpr bool kCarve = KX2_XML_CARVE;

}  // namespace

void ReleaseThreadChunks() noexcept {
  const DWORD slot = g_cursorSlot.exchange(FLS_OUT_OF_INDEXES);
  if (slot != FLS_OUT_OF_INDEXES) FlsFree(slot);  // runs the callback for the calling thread
}

// --- Owners ---------------------------------------------------------------------------------

namespace {

// HomeOf is exported, so a call to it from this library goes through the symbol table and
// cannot be inlined; every block of a parse asks it, so the blocks' path uses this copy.
inline XMLDocument* HomeOfOwner(DomMemory::Owner owner) noexcept {
  const XMLNode* node;
  if (owner & 1)
    node = reinterpret_cast<const XMLAttr*>(owner & ~DomMemory::Owner{1})->parent;
  else
    node = reinterpret_cast<const XMLNode*>(owner);
  if (!node || !node->document || DomDocuments::IsDocument(*node)) return nullptr;
  return node->document;
}

}  // namespace

XMLDocument* DomMemory::HomeOf(Owner owner) noexcept { return HomeOfOwner(owner); }

// --- Blocks ---------------------------------------------------------------------------------

void* DomMemory::Allocate(Owner owner, size_t bytes) {
  size_t need = RoundUp8(bytes) + kHeader;
  if (XMLDocument* home = HomeOfOwner(owner)) {
    DomArena* a = DomDocuments::Arena(*home);
    if (kCarve && a->scopes > 0 && need <= kLargestCarved) return CarveFrom(a, need);
    return HeapBlock(a, bytes);
  }
  Cursor& cur = t_cursor;
  if (kCarve && cur.bulkDepth > 0 && need <= kLargestCarved) return cur.Carve(need);
  return HeapBlock(nullptr, bytes);
}

void* DomDocuments::ObjectBlock(DomArena* arena, size_t bytes) {
  KX2_ASSERT(arena && arena->scopes > 0);
  return kCarve ? CarveFrom(arena, RoundUp8(bytes) + kHeader) : HeapBlock(arena, bytes);
}

void* DomMemory::AllocateObject(size_t bytes) {
  size_t need = RoundUp8(bytes) + kHeader;
  Cursor& cur = t_cursor;
  if (cur.arena) return kCarve ? CarveFrom(cur.arena, need) : HeapBlock(cur.arena, bytes);
  if (kCarve && cur.bulkDepth > 0) return cur.Carve(need);
  return HeapBlock(nullptr, bytes);
}

void DomMemory::Free(void* p) noexcept {
  if (!p) return;
  uintptr_t word = WordBefore(p);
  if (IsHeap(word)) {
    HeapHead* h = HeadOf(p);
    Unlink(h);
    std::free(h);
    return;
  }
  // A text or list carved from an arena is freed with the arena: its owner is at home there.
  auto* c = reinterpret_cast<Chunk*>(word);
  if (!c->arena) ReleaseBlock(c);
}

DomMemory::BulkScope::BulkScope() noexcept { ++t_cursor.bulkDepth; }

DomMemory::BulkScope::~BulkScope() { --t_cursor.bulkDepth; }

// --- Documents' arenas ----------------------------------------------------------------------

DomArena* DomDocuments::Arena(XMLDocument& doc) {
  if (!doc.arena_) doc.arena_ = new DomArena;
  return doc.arena_;
}

void DomDocuments::Drop(DomArena* a) noexcept {
  if (!a) return;
  for (HeapHead* h = a->listed.next; h != &a->listed;) {
    HeapHead* next = h->next;
    std::free(h);
    h = next;
  }
  for (void* object : a->adopted) Release(reinterpret_cast<Chunk*>(WordBefore(object)), 1);
  // A chunk whose count is the arena's alone holds no object taken out: nobody else can
  // reach it, so it may be kept.
  Chunk* keep = t_cursor.spare;
  for (Chunk* c = a->chunks; c; c = c->next)
    if (c->bytes == kLargestArenaChunk && reinterpret_cast<uintptr_t>(c) > reinterpret_cast<uintptr_t>(keep) &&
        c->live.load(std::memory_order_acquire) == 1)
      keep = c;
  for (Chunk* c = a->chunks; c;) {
    Chunk* next = c->next;
    if (c != keep) Release(c, 1);
    c = next;
  }
  if (keep != t_cursor.spare) {
    std::free(t_cursor.spare);
    t_cursor.spare = keep;
    if (keep) WatchThread(t_cursor);
  }
  delete a;
}

void DomDocuments::DropArena(XMLDocument& doc) noexcept { Drop(TakeArena(doc)); }

DomArena* DomDocuments::TakeArena(XMLDocument& doc) noexcept {
  DomArena* a = doc.arena_;
  doc.arena_ = nullptr;
  return a;
}

void DomDocuments::RestoreArena(XMLDocument& doc, DomArena* arena) noexcept {
  Drop(doc.arena_);
  doc.arena_ = arena;
}

void DomDocuments::MoveObject(void* object, XMLDocument* from, XMLDocument* to) {
  DomArena* toArena = to ? Arena(*to) : nullptr;
  DomArena* fromArena = from ? from->arena_ : nullptr;
  uintptr_t word = WordBefore(object);
  if (IsHeap(word)) {
    HeapHead* h = HeadOf(object);
    Unlink(h);
    Link(toArena, h);
    return;
  }
  auto* c = reinterpret_cast<Chunk*>(word);
  const bool home = c->arena && c->arena == toArena;
  if (toArena && !home) toArena->adopted.insert(object);  // the only step that can fail
  if (c->arena && c->arena == fromArena)
    c->live.fetch_add(1, std::memory_order_relaxed);  // the object now holds its chunk
  else if (fromArena)
    fromArena->adopted.erase(object);  // its count goes with it
  if (home) Release(c, 1);             // back home: the arena holds the chunk again
}

void DomDocuments::FreeObject(void* object, XMLDocument* home) noexcept {
  uintptr_t word = WordBefore(object);
  if (IsHeap(word)) {
    HeapHead* h = HeadOf(object);
    Unlink(h);
    std::free(h);
    return;
  }
  auto* c = reinterpret_cast<Chunk*>(word);
  DomArena* homeArena = home ? home->arena_ : nullptr;
  if (c->arena && c->arena == homeArena) return;  // goes with its arena
  if (homeArena) homeArena->adopted.erase(object);
  if (c->arena)
    Release(c, 1);
  else
    ReleaseBlock(c);
}

// --- Scopes ---------------------------------------------------------------------------------

ReleaseBatch::ReleaseBatch() noexcept { ++t_cursor.batchDepth; }

ReleaseBatch::~ReleaseBatch() {
  Cursor& cur = t_cursor;
  if (--cur.batchDepth == 0) cur.Flush();
}

ArenaScope::ArenaScope(XMLDocument* home)
    : saved_(t_cursor.arena), home_(home), arena_(home ? DomDocuments::Arena(*home) : nullptr) {
  t_cursor.arena = arena_;
  if (arena_)
    ++arena_->scopes;
  else
    ++t_cursor.bulkDepth;
}

ArenaScope::~ArenaScope() {
  t_cursor.arena = saved_;
  // An arena dropped inside the scope is gone, and its document's new one was never counted.
  if (arena_ && DomDocuments::Holds(*home_, arena_))
    --arena_->scopes;
  else if (!arena_)
    --t_cursor.bulkDepth;
}

}  // namespace Basalt::XMLDom
