// Private: the in-memory form of a compound file, and its conversion from and to the
// file format (versions 3 and 4 read, version 3 written).
//
// A document is read whole into this tree when it is opened and worked on in memory. A
// commit writes what changed: each stream remembers where its sectors lie and how much of
// its start is unchanged, and the document where its FAT, directory and mini stream lie
// (Layout). Reading checks every structure of the file: a
// chain that loops, crosses another or leaves the file, a directory tree that loops, a
// size its chain cannot hold, are all STG_E_DOCFILECORRUPT, never a crash or a loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <win/ole.h>

namespace kx2::cfb {

enum : uint8_t { kTypeEmpty = 0, kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5 };

// Names are at most 31 UTF-16 units and hold none of / \ : !.
constexpr size_t kMaxNameUnits = 31;
// Storages nest at most this deep (a bound for the recursive walks over the tree).
constexpr int kMaxDepth = 128;
// Streams are written with a 32-bit size.
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull;

struct Entry {
  std::u16string name;
  uint8_t type = kTypeStream;
  CLSID clsid = {};
  uint32_t stateBits = 0;
  FILETIME created = {};
  FILETIME modified = {};
  std::vector<uint8_t> data;                     // streams
  std::vector<std::shared_ptr<Entry>> children;  // storages and the root
  Entry* parent = nullptr;
  // Destroyed, replaced or reverted while objects still refer to it: they answer
  // STG_E_REVERTED from then on.
  bool removed = false;
  // Streams opened on it (a stream is opened by one object at a time).
  int openCount = 0;
  // A transacted storage works on a copy of its element: the copy's top names the element
  // its commits go to (the copy itself has no parent).
  std::shared_ptr<Entry> snapshotOf;
  // A stream of kMiniStreamCutoff bytes or more: the sectors its data lies in as last
  // committed (or read), how many of its first bytes could be unchanged since, and the byte
  // ranges below that which were written since (sorted, disjoint, not touching). A commit
  // keeps a sector only when no byte of it changed: so every change of `data` goes through
  // Write or Resize, which record it.
  std::vector<uint32_t> sectors;
  uint64_t cleanBytes = 0;
  std::vector<std::pair<uint64_t, uint64_t>> changed;
  // The layout those sectors belong to (Layout::generation): a copy kept aside while the
  // document was committed (a transacted storage's) may name sectors that moved since.
  uint64_t generation = 0;

  // Puts `count` bytes at `offset` (the stream grows, zero-filled, to reach it). Throws
  // std::bad_alloc, the stream then unchanged.
  void Write(uint64_t offset, const void* bytes, size_t count);
  void Resize(uint64_t size);
  // True when a byte of [from, end) changed since the stream's sectors were last written or
  // read (`cursor` walks the changed ranges for ascending queries; start it at 0).
  bool ChangedWithin(uint64_t from, uint64_t end, size_t* cursor) const;
  // The stream is as its sectors hold it.
  void MarkWritten() {
    cleanBytes = data.size();
    changed.clear();
  }

  bool IsStorage() const { return type == kTypeStorage || type == kTypeRoot; }
  // The child of that name (compared as the file format orders names), or null.
  std::shared_ptr<Entry> Find(std::u16string_view childName) const;
  int Depth() const;
};

// What an entry lies under: its parent, or for a transacted copy's top the element it
// copies (whose own parent comes next).
const Entry* Above(const Entry& entry);
// Marks an entry and everything under it as removed.
void MarkRemoved(Entry& entry);
// True when the entry, or a storage it lies in (a transacted copy's element included), was
// removed: objects on it answer STG_E_REVERTED.
bool IsGone(const Entry& entry);
// A copy of an entry and everything under it, hung under `parent`.
std::shared_ptr<Entry> DeepCopy(const Entry& entry, Entry* parent);
// Makes `to` hold what `from` holds (children copied, the old ones removed), keeping its
// name and place.
void ReplaceContent(Entry& to, const Entry& from);

// The order of names in a storage's tree: shorter first, then unit by unit in upper case.
int CompareNames(std::u16string_view a, std::u16string_view b);
bool IsValidName(std::u16string_view name);

// True when the bytes begin with the compound-file signature.
bool HasSignature(const uint8_t* bytes, size_t size);

// Where the parts of a version 3 document lie in its file (sectors numbered after the
// 512-byte header). Unknown for a file this process did not read or write last (version 4,
// or another opener committed since): then every sector of the file counts as in use.
struct Layout {
  bool known = false;
  uint64_t generation = 0;    // unique to each layout read or written in this process
  std::vector<uint32_t> fat;  // the whole FAT
  std::vector<uint32_t> directory, miniFat, miniStream;
  std::vector<uint8_t> directoryBytes, miniFatBytes, miniStreamBytes;  // as written there
  // Free sectors that may still hold a former document's bytes (sorted): found when the file
  // was read (a commit stopped before it zeroed what it freed), or left by a commit whose
  // zeroing failed. The next commit zeroes those it leaves free.
  std::vector<uint32_t> staleFree;
};

// A number no layout of this process had before.
uint64_t NewGeneration();

// Reads a whole file. S_OK with the root; STG_E_FILEALREADYEXISTS when the bytes are not a
// compound file; STG_E_INVALIDHEADER or STG_E_DOCFILECORRUPT when they are damaged;
// STG_E_INSUFFICIENTMEMORY when memory runs out. The layout is filled for version 3 files.
HRESULT Parse(const uint8_t* bytes, size_t size, std::shared_ptr<Entry>* root, Layout* layout);

// What one commit writes, copy on write: sectors the document in the file still uses are
// never written; the new image takes free sectors (then sectors past the end), and shares
// the unchanged ones with the previous image.
struct CommitPlan {
  std::vector<uint8_t> header;  // 512 bytes, written last
  struct Run {
    uint32_t first;
    std::vector<uint8_t> bytes;  // whole sectors
  };
  std::vector<Run> writes;                                       // before the header
  std::vector<std::pair<uint32_t, uint32_t>> freed;              // [first, end): zeroed after it
  uint32_t endSector = 0;                                        // the file ends after these
  uint32_t freeSectors = 0;                                      // free sectors before endSector
  Layout layout;                                                 // in force once the header is in
  std::vector<std::pair<Entry*, std::vector<uint32_t>>> chains;  // large streams' sectors
};
// Lays out a commit of the tree over the live layout. `fileSectors` is the file's length in
// sectors (what an unknown layout may use); sectors at keepBelow or later are moved.
HRESULT PlanCommit(Entry& root, const Layout& live, uint32_t fileSectors, uint32_t keepBelow, CommitPlan* plan);
// After the plan's header is in the file: the streams remember where they now lie.
void CommitDone(CommitPlan& plan);

// A new, empty root.
std::shared_ptr<Entry> NewRoot();

}  // namespace kx2::cfb
