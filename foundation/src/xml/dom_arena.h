// The inside of the object model's memory (see dom_memory.h): documents' arenas, scopes
// that carve a parse or a copy from them, and the bookkeeping of node and attribute
// objects whose document changes.
#pragma once

#include <basalt/xml/document.h>
#include <basalt/xml/dom_memory.h>

namespace Basalt::XMLDom {

// At the library's stop: the calling thread's chunks go back to the heap, and other threads'
// are no longer given back when they end (the code that would do it is being unloaded).
void ReleaseThreadChunks() noexcept;

struct DomDocuments {
  // The document's arena, made on first need (throws std::bad_alloc).
  static DomArena* Arena(XMLDocument& doc);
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
  static void* ObjectBlock(DomArena* arena, size_t bytes);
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
