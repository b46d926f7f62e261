// The inside of the object model's memory (see dom_memory.h): documents' arenas, scopes
// that carve a parse or a copy from them, and the bookkeeping of node and attribute
// objects whose document changes.
#pragma once

#include <basalt/xml/document.h>
#include <basalt/xml/dom_memory.h>

#include <atomic>
#include <cstdint>
#include <unordered_set>

#include <kx2/Assert.h>

namespace Basalt::XMLDom {

struct DomArena;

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
constexpr bool kCarveBlocks = KX2_XML_CARVE;

// Every block is preceded by one word (see dom_memory.cpp): for a carved one, its chunk.
constexpr size_t kBlockHeader = 8;
// What a block of that many bytes takes, its word included.
constexpr size_t BlockBytes(size_t bytes) { return ((bytes + 7) & ~size_t{7}) + kBlockHeader; }

// A block of `need` bytes (BlockBytes) from the arena's current chunk, or null when the
// chunk has no room left. This is the path of nearly every block a parse makes.
inline void* CarveInChunk(DomArena* a, size_t need) {
  if (need > static_cast<size_t>(a->end - a->next)) return nullptr;
  char* block = a->next;
  a->next += need;
  *reinterpret_cast<Chunk**>(block) = a->chunks;
  return block + kBlockHeader;
}

// At the library's stop: the calling thread's chunks go back to the heap, and other threads'
// are no longer given back when they end (the code that would do it is being unloaded).
void ReleaseThreadChunks() noexcept;

struct DomDocuments {
  // The document's arena, made on first need (throws std::bad_alloc).
  static DomArena* Arena(XMLDocument& doc);
  // The document's arena, or null when it has none yet.
  static DomArena* ArenaIfMade(const XMLDocument& doc) noexcept { return doc.arena_; }
  // Frees every block the document's arena holds (nodes, texts, lists) without visiting
  // the tree; blocks of nodes taken out of the document stay until those nodes are freed.
  // The document starts over with no arena.
  static void DropArena(XMLDocument& doc) noexcept;
  // Takes the arena away (the document makes a fresh one on next need), or puts one back.
  static DomArena* TakeArena(XMLDocument& doc) noexcept;
  static void RestoreArena(XMLDocument& doc, DomArena* arena) noexcept;
  static void Drop(DomArena* arena) noexcept;

  // True for a document node itself: its own texts and lists live on the heap, outside its
  // arena, so that they outlive the arena when it is dropped.
  static bool IsDocument(const XMLNode& node) noexcept { return node.document == &node; }

  // The object (a node or an attribute) now belongs to `to` instead of `from` (either may
  // be null). Throws only before anything changed. The owner's texts and lists are not
  // moved: see MoveTexts.
  static void MoveObject(void* object, XMLDocument* from, XMLDocument* to);
  // Frees an object whose destructor has run; home is the document it belonged to.
  static void FreeObject(void* object, XMLDocument* home) noexcept;
  // A block for a node or attribute object of the document whose arena a scope carves
  // from: what operator new gives inside that scope, without looking up the thread's scope.
  static void* ObjectBlock(DomArena* arena, size_t bytes) {
    KX2_ASSERT(arena && arena->scopes > 0);
    if (kCarveBlocks)
      if (void* block = CarveInChunk(arena, BlockBytes(bytes))) return block;
    return ObjectBlockElsewhere(arena, bytes);
  }
  static void* ObjectBlockElsewhere(DomArena* arena, size_t bytes);
  static bool Holds(const XMLDocument& doc, const DomArena* arena) noexcept { return doc.arena_ == arena; }
};

// While one lives, node and attribute objects and the texts of owners at home in `home`
// are carved from home's arena (from the thread's chunks when home is null).
class ArenaScope {
 public:
  explicit ArenaScope(XMLDocument* home);
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

  // The arena the scope carves from, or null for the thread's chunks.
  DomArena* Arena() const { return arena_; }

 private:
  DomArena* saved_ = nullptr;
  XMLDocument* home_ = nullptr;
  DomArena* arena_ = nullptr;
};

// While the outermost one lives, blocks of a thread's chunk freed one after another give
// their chunk back one count for the run instead of one atomic step each. Freeing a tree
// outside any document frees its blocks in about the order they were carved, so most of a
// chunk's blocks go in one run. A chunk is freed no later than the outermost scope's end.
class ReleaseBatch {
 public:
  ReleaseBatch() noexcept;
  ~ReleaseBatch();
  ReleaseBatch(const ReleaseBatch&) = delete;
  ReleaseBatch& operator=(const ReleaseBatch&) = delete;
};

}  // namespace Basalt::XMLDom
