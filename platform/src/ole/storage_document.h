// Private: one open compound file, shared by the storage and stream objects opened on it.
//
// The document lives as long as any object does. In direct mode streams stay usable after
// the root is released, and the document writes itself back when the root commits, when
// the root is released and when the last object goes, so that direct writes reach the file
// without a Commit. In transacted mode what was not committed is dropped: releasing the
// root reverts every object still open under it (they answer STG_E_REVERTED), so that a
// caller learns that writes made after it went were not kept.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <win/ole.h>

#include "ole/cfb_model.h"

namespace kx2::cfb {

// Where the bytes of a document live: a file, or a caller's byte array.
//
// A commit never overwrites a sector of the document the backing now holds (CommitPlan):
// the sectors that changed go to free sectors and are flushed first, the header that names
// them last, in one aligned 512-byte write. Until the header is written the backing holds
// the previous document, afterwards the new one; a process killed (or a machine stopped)
// in between leaves one of the two, whole. Then the file is trimmed after the new image
// and the sectors the commit freed are zeroed. When more than half of the file is free,
// the commit compacts: a second commit moves the sectors past the image's size into the
// free ones in front, and the file is trimmed. Rewriting in place rather than renaming a
// new file over the old one keeps the file's identity, so a hold another process keeps on
// it (CKx2MainStorage's HoldFile lock), its hard links and its permissions stay in force.
class Backing {
 public:
  virtual ~Backing() = default;
  virtual HRESULT Size(uint64_t* size) = 0;
  // `count` bytes from `offset` (fewer at the end of the backing).
  virtual HRESULT ReadAt(uint64_t offset, size_t count, std::vector<uint8_t>* out) = 0;
  // Writes, telling the commit hook `step` after each piece (files only).
  virtual HRESULT WriteAt(uint64_t offset, const uint8_t* bytes, uint64_t count, int step) = 0;
  virtual HRESULT Flush(int step) = 0;
  virtual HRESULT Truncate(uint64_t size) = 0;
  // False for a byte array, which lives and dies with this process: a commit then writes
  // the whole document afresh from its start.
  virtual bool Durable() const { return true; }
  // The name Stat reports for the root (a file's path), or empty.
  virtual std::u16string Name() const = 0;
  // Orders commits and reads among the openers of a file, in this process and others,
  // through the file's own lock bytes (share_locks.cpp): a commit holds them exclusively
  // from its check that the file is still what it last saw to its last write, a reader
  // shares them while it reads the header and the sectors it names. Waits for them. A
  // byte array belongs to one opener and has none.
  virtual HRESULT LockDocument(bool /*exclusive*/) { return S_OK; }
  virtual void UnlockDocument() {}
};

// Holds a backing's document lock for a scope.
class DocumentLock {
 public:
  DocumentLock(Backing& backing, bool exclusive) : backing_(backing), result_(backing.LockDocument(exclusive)) {}
  ~DocumentLock() {
    if (SUCCEEDED(result_)) backing_.UnlockDocument();
  }
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;
  [[nodiscard]] HRESULT Result() const { return result_; }

 private:
  Backing& backing_;
  HRESULT result_;
};

// Everything the backing holds.
HRESULT ReadWhole(Backing& backing, std::vector<uint8_t>* out);
// What tells one commit from another: the header and the root's directory entry, whose
// time every commit moves on.
HRESULT ReadFingerprint(Backing& backing, std::vector<uint8_t>* out);

std::unique_ptr<Backing> NewLockBytesBacking(ILockBytes* lockBytes);
// Opens or creates the file of a docfile by its mode (STGM_CREATE truncates an existing
// file; without it, creating refuses one). A writer is refused a file another process
// holds (KX2_STG_HOLD_LOCK_OFFSET_*).
HRESULT OpenFileBacking(const char16_t* path, DWORD mode, bool create, std::unique_ptr<Backing>* out);
// Keeps the STGM_SHARE_* part of a mode among the openers of a file (share_locks.cpp):
// STG_E_SHAREVIOLATION when it conflicts with another opener's. Checking the other openers'
// modes and entering this one's is one step: of two openers that conflict, one is refused.
HRESULT TakeShareLocks(HANDLE file, DWORD mode);
// The lock bytes behind Backing::LockDocument (share_locks.cpp).
HRESULT LockDocumentBytes(HANDLE file, bool exclusive);
void UnlockDocumentBytes(HANDLE file);
// A new temporary file, deleted when the document goes.
HRESULT OpenTemporaryBacking(DWORD mode, std::unique_ptr<Backing>* out);

class Document {
 public:
  // `seen`: the fingerprint of the file as the tree was read from it (ReadFingerprint).
  Document(std::unique_ptr<Backing> backing, std::shared_ptr<Entry> root, Layout layout, DWORD mode,
           std::vector<uint8_t> seen);
  ~Document();

  std::recursive_mutex& Mutex() { return mutex_; }
  const std::shared_ptr<Entry>& Root() const { return root_; }
  DWORD Mode() const { return mode_; }
  bool Writable() const { return writable_; }
  bool Transacted() const { return (mode_ & STGM_TRANSACTED) != 0; }
  std::u16string Name() const { return backing_->Name(); }
  void Touch() { dirty_ = true; }

  // Writes the tree to the backing. With STGC_ONLYIFCURRENT it refuses (STG_E_NOTCURRENT)
  // when another opener committed since this one opened or last committed.
  HRESULT Save(DWORD flags = STGC_DEFAULT);
  // Transacted: back to what this opener last committed (or opened); objects on the old
  // tree are reverted.
  HRESULT Revert();
  // The root object went: direct mode writes what changed.
  void RootReleased();

 private:
  // One commit, copy on write; sectors at keepBelow or later move. The image then ends
  // after *endSector sectors, *freeSectors of them free.
  HRESULT WriteCommit(uint32_t keepBelow, uint32_t* endSector, uint32_t* freeSectors);
  static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
  // Zeroes are written in pieces of this size.
  static constexpr uint64_t kClearPiece = uint64_t{1} << 20;

  std::recursive_mutex mutex_;
  std::unique_ptr<Backing> backing_;
  std::shared_ptr<Entry> root_;
  Layout layout_;
  DWORD mode_;
  bool writable_;
  bool dirty_ = false;
  // The fingerprint as this opener last saw or wrote it: another opener's commit changes it.
  std::vector<uint8_t> seen_;
  // Transacted: the tree as last committed, what Revert returns to.
  std::shared_ptr<Entry> committed_;
};

// Tells the test hook (kx2/CompoundFileCommit.h) that a commit reached a step.
void ReportCommitStep(int step);

// Object factories (storage_objects.cpp).
IStorage* NewRootStorage(std::shared_ptr<Document> document);
IStorage* NewStorage(std::shared_ptr<Document> document, std::shared_ptr<Entry> entry, DWORD mode);
IStream* NewStream(std::shared_ptr<Document> document, std::shared_ptr<Entry> entry, DWORD mode, uint64_t position,
                   bool counted);

// Checks the bits of a mode: STG_E_INVALIDFLAG for an impossible access value.
HRESULT CheckMode(DWORD mode);
inline bool CanWrite(DWORD mode) { return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE; }
inline bool CanRead(DWORD mode) { return (mode & 3) != STGM_WRITE; }

// STATSTG names are task memory.
LPOLESTR TaskString(const std::u16string& text);

}  // namespace kx2::cfb
