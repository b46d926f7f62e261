// The storage, stream and enumerator objects over an open document.
#include <algorithm>
#include <cstring>
#include <new>

#include <kx2/StorageIids.h>
#include <win/kernel.h>

#include "ole/storage_document.h"

namespace kx2::cfb {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Current system time as a FILETIME, stamped on new storages and on a storage whose children
// change.
FILETIME Now() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  return now;
}

// An SNB is a null-terminated array of name pointers, and a null SNB excludes nothing. Names match
// through CompareNames, the same comparison that child lookups use.
bool ContainsName(SNB names, const std::u16string& name) {
  if (!names) return false;
  for (LPOLESTR* p = names; *p; ++p)
    if (CompareNames(*p, name) == 0) return true;
  return false;
}

// Turns a null name pointer into an empty view, because a string_view cannot be built from null.
std::u16string_view NameView(const OLECHAR* name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// Zeroes the whole STATSTG first, so fields this code never sets come back as zero. With
// STATFLAG_NONAME no name is allocated. If the name allocation fails, *hr reports it but every
// other field is still filled. A storage always reports a size of 0.
void FillStat(const Entry& entry, DWORD mode, const std::u16string& name, STATSTG* stat, DWORD flags, HRESULT* hr) {
  std::memset(stat, 0, sizeof(*stat));
  if (!(flags & STATFLAG_NONAME)) {
    stat->pwcsName = TaskString(name);
    if (!stat->pwcsName) *hr = STG_E_INSUFFICIENTMEMORY;
  }
  stat->type = entry.type == kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
  stat->cbSize.QuadPart = entry.type == kTypeStream ? entry.data.size() : 0;
  stat->mtime = entry.modified;
  stat->ctime = entry.created;
  stat->grfMode = mode;
  stat->clsid = entry.clsid;
  stat->grfStateBits = entry.stateBits;
}

// ---- Enumerator ---------------------------------------------------------------------------------

class EnumObject final : public kx2::ComObject<IEnumSTATSTG> {
 public:
  // Holds the stats as they were when EnumElements built them. Elements added or removed later do
  // not show.
  explicit EnumObject(std::vector<STATSTG> items) : items_(std::move(items)) {}
  ~EnumObject() override = default;

  // A caller asking for more than one item must pass `fetched`, since a short batch must say how
  // many it got. Example: with 3 items, next_ 2 and count 2, one item is copied, *fetched is 1 and
  // the result is S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, STATSTG* out, ULONG* fetched) override {
    if (!out || (count != 1 && !fetched)) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    for (; n < count && next_ < items_.size(); ++n, ++next_) {
      out[n] = items_[next_];
      // The stored items carry no names. Each returned item gets its own task-memory copy, which
      // the caller frees.
      out[n].pwcsName = TaskString(names_[next_]);
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  // Skip never runs past the end. Example: with 5 items and next_ 3, Skip(4) finds left 2, sets
  // next_ to 5 and returns S_FALSE.
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const size_t left = items_.size() - next_;
    next_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  // The clone carries the current position, so it goes on from the same item as this enumerator.
  HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    try {
      auto* copy = new EnumObject(items_);
      copy->names_ = names_;
      copy->next_ = next_;
      *out = copy;
      return S_OK;
    } catch (const std::bad_alloc&) {
      *out = nullptr;
      return STG_E_INSUFFICIENTMEMORY;
    }
  }

  // Filled by EnumElements after construction. Entry i names items_[i], so both vectors must keep
  // the same order and length.
  std::vector<std::u16string> names_;

 private:
  std::vector<STATSTG> items_;
  size_t next_ = 0;
};

// ---- Stream ---------------------------------------------------------------------------------------

class StreamObject final : public kx2::ComObject<IStream> {
 public:
  // Only a counted stream adds to the entry's openCount, which OpenStream checks. Clones are built
  // uncounted, so an entry counts as open once no matter how many clones share it.
  StreamObject(std::shared_ptr<Document> document, std::shared_ptr<Entry> entry, DWORD mode, uint64_t position,
               bool counted)
      : document_(std::move(document)), entry_(std::move(entry)), mode_(mode), position_(position), counted_(counted) {
    // No lock here. Every caller builds streams while already holding the document mutex:
    // CreateStream, OpenStream and Clone.
    if (counted_) ++entry_->openCount;
  }
  // document_ is released only after this body runs, so the mutex is still alive here. Dropping
  // the last object may then let the document save itself.
  ~StreamObject() override {
    Guard guard(document_->Mutex());
    if (counted_) --entry_->openCount;
  }

  // Reads the entry's bytes in memory, never the backing. At or past the end it succeeds with 0
  // bytes. Example: with size 10, position 8 and cb 5, take is 2 and the position becomes 10.
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    Guard guard(document_->Mutex());
    if (pcbRead) *pcbRead = 0;
    if (IsGone(*entry_)) return STG_E_REVERTED;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!CanRead(mode_)) return STG_E_ACCESSDENIED;
    const auto& data = entry_->data;
    if (position_ >= data.size() || cb == 0) return S_OK;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(cb, data.size() - position_));
    std::memcpy(pv, data.data() + position_, take);
    position_ += take;
    if (pcbRead) *pcbRead = static_cast<ULONG>(take);
    return S_OK;
  }

  // Writes go into the in-memory entry. Touch marks the document dirty, so a later Save, root
  // release or document teardown writes them out. Example: at position 100, cb 50 gives end 150,
  // which becomes the new position.
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    Guard guard(document_->Mutex());
    if (pcbWritten) *pcbWritten = 0;
    if (IsGone(*entry_)) return STG_E_REVERTED;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    if (cb == 0) return S_OK;
    const uint64_t end = position_ + cb;
    // Nothing is written when the write would carry the stream past kMaxStreamSize.
    if (end > kMaxStreamSize) return STG_E_MEDIUMFULL;
    try {
      entry_->Write(position_, pv, cb);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    position_ = end;
    document_->Touch();
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  // The position may be set past the end of the data; a Read there returns 0 bytes.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    Guard guard(document_->Mutex());
    if (IsGone(*entry_)) return STG_E_REVERTED;
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<int64_t>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<int64_t>(entry_->data.size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    const int64_t target = base + move.QuadPart;
    // A target below zero is refused and the position stays as it was. Example: at position 10,
    // SEEK_CUR by -20 gives -10, so the result is STG_E_INVALIDFUNCTION.
    if ((move.QuadPart < 0 && target > base) || target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<uint64_t>(target);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  // Resizes the entry's data and leaves the position where it was, even if that is now past the
  // end.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    Guard guard(document_->Mutex());
    if (IsGone(*entry_)) return STG_E_REVERTED;
    if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
    if (size.QuadPart > kMaxStreamSize) return STG_E_MEDIUMFULL;
    try {
      entry_->Resize(size.QuadPart);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    document_->Touch();
    return S_OK;
  }

  // Works through this object's own Read, so it advances the position and keeps Read's access and
  // revert checks. Copies in 4096-byte pieces. The read count adds what Read returned, and the
  // write count adds what the target reported.
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (!target) return STG_E_INVALIDPOINTER;
    if (pcbRead) pcbRead->QuadPart = 0;
    if (pcbWritten) pcbWritten->QuadPart = 0;
    uint8_t piece[4096];
    uint64_t left = cb.QuadPart;
    while (left > 0) {
      ULONG got = 0, put = 0;
      HRESULT hr = Read(piece, static_cast<ULONG>(std::min<uint64_t>(left, sizeof(piece))), &got);
      if (FAILED(hr)) return hr;
      if (got == 0) break;
      if (pcbRead) pcbRead->QuadPart += got;
      hr = target->Write(piece, got, &put);
      if (pcbWritten) pcbWritten->QuadPart += put;
      if (FAILED(hr)) return hr;
      left -= got;
    }
    return S_OK;
  }

  // Streams cannot be opened transacted (CheckChildMode), and their bytes already live in the
  // tree. Commit therefore only reports whether the stream was removed.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override {
    Guard guard(document_->Mutex());
    return IsGone(*entry_) ? STG_E_REVERTED : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  // Region locks are not supported on streams inside a compound file.
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  // Reports the stream's own open mode and the entry's current name and size.
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    Guard guard(document_->Mutex());
    if (!stat) return STG_E_INVALIDPOINTER;
    if (IsGone(*entry_)) return STG_E_REVERTED;
    HRESULT hr = S_OK;
    FillStat(*entry_, mode_, entry_->name, stat, flags, &hr);
    return hr;
  }

  // The clone shares the entry and starts at this stream's position. It is uncounted, so it does
  // not add to openCount.
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    Guard guard(document_->Mutex());
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (IsGone(*entry_)) return STG_E_REVERTED;
    *out = NewStream(document_, entry_, mode_, position_, false);
    return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

 private:
  // Shared ownership keeps the entry alive after DestroyElement or a replacing create unlinks it.
  // IsGone then reports that, and the calls answer STG_E_REVERTED.
  std::shared_ptr<Document> document_;
  std::shared_ptr<Entry> entry_;
  DWORD mode_;
  uint64_t position_;
  bool counted_;
};

// ---- Storage ----------------------------------------------------------------------------------------

class StorageObject final : public kx2::ComObject<IStorage> {
 public:
  // entry_ is null for the root. For a transacted child, openCount is kept on the element in the
  // parent's tree, not on the copy, so the original cannot be opened a second time while the copy
  // is out.
  StorageObject(std::shared_ptr<Document> document, std::shared_ptr<Entry> entry, DWORD mode)
      : document_(std::move(document)), entry_(std::move(entry)), mode_(mode) {
    // The root has no element and is never counted.
    if (Element()) ++Element()->openCount;
  }
  // Releasing the root hands off to the document before document_ drops. Direct mode then saves,
  // and transacted mode marks the uncommitted tree removed. RootReleased takes the mutex itself.
  ~StorageObject() override {
    if (!entry_) {
      document_->RootReleased();
      return;
    }
    Guard guard(document_->Mutex());
    --Element()->openCount;
  }

  // Checks run in this order: pointer, reserved words, mode, then name. The new stream starts at
  // position 0 and is counted.
  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                         IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
    Guard guard(document_->Mutex());
    HRESULT hr = CheckChildMode(mode, true, true);
    if (FAILED(hr)) return hr;
    std::shared_ptr<Entry> entry;
    hr = MakeChild(name, kTypeStream, mode, &entry);
    if (FAILED(hr)) return hr;
    *out = NewStream(document_, entry, mode, 0, true);
    return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                       IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
    Guard guard(document_->Mutex());
    HRESULT hr = CheckChildMode(mode, true, false);
    if (FAILED(hr)) return hr;
    // The mode is judged before the name: asking a read-only storage for a writable stream
    // is a bad flag whether or not the stream exists.
    if (CanWrite(mode) && !Mutable()) return STG_E_INVALIDFLAG;
    std::shared_ptr<Entry> entry;
    // A storage with this name is not a stream, so it answers STG_E_FILENOTFOUND.
    hr = FindChild(name, kTypeStream, &entry);
    if (FAILED(hr)) return hr;
    if (entry->openCount > 0) return STG_E_ACCESSDENIED;  // opened once at a time
    *out = NewStream(document_, entry, mode, 0, true);
    return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                          IStorage** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (reserved1 || reserved2) return STG_E_INVALIDPARAMETER;
    Guard guard(document_->Mutex());
    HRESULT hr = CheckChildMode(mode, false, true);
    if (FAILED(hr)) return hr;
    // Example: under a storage at depth kMaxDepth, a new child would be at kMaxDepth + 1 and is
    // refused.
    if (Node()->Depth() + 1 > kMaxDepth) return STG_E_INVALIDFUNCTION;
    std::shared_ptr<Entry> entry;
    hr = MakeChild(name, kTypeStorage, mode, &entry);
    if (FAILED(hr)) return hr;
    return OpenChildStorage(entry, mode, out);
  }

  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                        DWORD reserved, IStorage** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (reserved) return STG_E_INVALIDPARAMETER;
    // Priority opens and exclusion lists are not supported.
    if (priority || exclude) return STG_E_INVALIDFUNCTION;
    Guard guard(document_->Mutex());
    HRESULT hr = CheckChildMode(mode, false, false);
    if (FAILED(hr)) return hr;
    std::shared_ptr<Entry> entry;
    hr = FindChild(name, kTypeStorage, &entry);
    if (FAILED(hr)) return hr;
    // Unlike OpenStream, the name is looked up first here. A missing storage reports
    // STG_E_FILENOTFOUND before a bad write flag does.
    if (CanWrite(mode) && !Mutable()) return STG_E_INVALIDFLAG;
    if (entry->openCount > 0) return STG_E_ACCESSDENIED;  // opened once at a time
    return OpenChildStorage(entry, mode, out);
  }

  HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                   IStorage* target) override {
    if (!target) return STG_E_INVALIDPOINTER;
    if (ciidExclude && !rgiidExclude) return STG_E_INVALIDPOINTER;
    bool skipStorages = false, skipStreams = false;
    // Excluding IID_IStorage skips child storages and excluding IID_IStream skips streams. Any
    // other IID has no effect.
    for (DWORD i = 0; i < ciidExclude; ++i) {
      skipStorages |= rgiidExclude[i] == IID_IStorage;
      skipStreams |= rgiidExclude[i] == IID_IStream;
    }
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    // A storage cannot be copied into itself or into one of its own storages, transacted
    // ones (copies hung from nothing but the element they copy) included.
    if (auto* own = dynamic_cast<StorageObject*>(target)) {
      for (const Entry* e = own->Node(); e; e = Above(*e))
        if (e == Node()) return STG_E_ACCESSDENIED;
    }
    // Iterates over a copy of the list, so whatever the target does to the document cannot disturb
    // the loop.
    std::vector<std::shared_ptr<Entry>> children = Node()->children;
    for (const auto& child : children) {
      if (ContainsName(snbExclude, child->name)) continue;
      if (child->type == kTypeStream && skipStreams) continue;
      if (child->type == kTypeStorage && skipStorages) continue;
      HRESULT hr = CopyElement(*child, target, child->name);
      if (FAILED(hr)) return hr;
    }
    // Class and state bits go over last, and their results are not checked.
    target->SetClass(Node()->clsid);
    target->SetStateBits(Node()->stateBits, 0xFFFFFFFF);
    return S_OK;
  }

  // A move is a copy followed by DestroyElement on this storage. If the destroy fails, the copy
  // already made stays in the target.
  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                                          DWORD flags) override {
    if (!target || !name || !newName) return STG_E_INVALIDPOINTER;
    if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY) return STG_E_INVALIDFLAG;
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    std::shared_ptr<Entry> entry = Node()->Find(NameView(name));
    if (!entry) return STG_E_FILENOTFOUND;
    // Only a move changes this storage, so only a move needs it to be mutable.
    if (flags == STGMOVE_MOVE && !Mutable()) return STG_E_ACCESSDENIED;
    if (auto* own = dynamic_cast<StorageObject*>(target)) {
      // Refuses a target that is the element itself or lies inside it, walking up through parent
      // links.
      for (const Entry* e = own->Node(); e; e = e->parent)
        if (e == entry.get()) return STG_E_ACCESSDENIED;
    }
    HRESULT hr = CopyElement(*entry, target, std::u16string(NameView(newName)));
    if (FAILED(hr)) return hr;
    return flags == STGMOVE_MOVE ? DestroyElement(name) : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override {
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    if (entry_) {
      // Direct children write through to their parent's tree; a transacted one hands its
      // copy to the parent now, when it may write.
      if (!entry_->snapshotOf) return S_OK;
      if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
      // Copies the transacted copy's content into the element it was taken from in the parent's
      // tree.
      ReplaceContent(*entry_->snapshotOf, *entry_);
      document_->Touch();
      return S_OK;
    }
    // Only the root reaches the file; a read-only transacted root kept its changes to itself.
    if (!document_->Writable()) return document_->Transacted() ? STG_E_ACCESSDENIED : S_OK;
    // Flags pass through, so STGC_ONLYIFCURRENT can refuse when another opener committed.
    return document_->Save(flags);
  }

  HRESULT STDMETHODCALLTYPE Revert() override {
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    // The root has no copy of its own; the document goes back to its last commit.
    if (!entry_) return document_->Revert();
    // A transacted child goes back to what its parent holds; objects opened under it since
    // are reverted.
    if (entry_->snapshotOf) ReplaceContent(*entry_, *entry_->snapshotOf);
    return S_OK;
  }

  // The reserved arguments are ignored. Elements come out sorted by CompareNames, and each stat
  // has a mode of 0.
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    try {
      std::vector<std::shared_ptr<Entry>> children = Node()->children;
      std::sort(children.begin(), children.end(),
                [](const auto& a, const auto& b) { return CompareNames(a->name, b->name) < 0; });
      std::vector<STATSTG> items;
      std::vector<std::u16string> names;
      for (const auto& child : children) {
        STATSTG stat;
        HRESULT ignored = S_OK;
        // The names are kept aside in `names` and copied afresh each time Next hands an item out.
        FillStat(*child, 0, child->name, &stat, STATFLAG_NONAME, &ignored);
        items.push_back(stat);
        names.push_back(child->name);
      }
      auto* enumerator = new EnumObject(std::move(items));
      enumerator->names_ = std::move(names);
      *out = enumerator;
      return S_OK;
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
  }

  // MarkRemoved marks the element and everything under it, so objects still open on them answer
  // STG_E_REVERTED. Those objects keep the entries alive through their own pointers.
  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override {
    if (!name) return STG_E_INVALIDPOINTER;
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    if (!Mutable()) return STG_E_ACCESSDENIED;
    auto& children = Node()->children;
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& c) { return CompareNames(c->name, NameView(name)) == 0; });
    if (it == children.end()) return STG_E_FILENOTFOUND;
    MarkRemoved(**it);
    (*it)->parent = nullptr;
    children.erase(it);
    // Changed also moves this storage's modified time to now.
    Changed();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override {
    if (!oldName || !newName) return STG_E_INVALIDPOINTER;
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    if (!Mutable()) return STG_E_ACCESSDENIED;
    if (!IsValidName(NameView(newName))) return STG_E_INVALIDNAME;
    std::shared_ptr<Entry> entry = Node()->Find(NameView(oldName));
    if (!entry) return STG_E_FILENOTFOUND;
    // An open stream may be renamed, but an open storage may not.
    if (entry->IsStorage() && entry->openCount > 0) return STG_E_ACCESSDENIED;  // renamed while open
    std::shared_ptr<Entry> clash = Node()->Find(NameView(newName));
    // A name that matches only the element itself is allowed, and the new spelling is stored.
    if (clash && clash != entry) return STG_E_FILEALREADYEXISTS;
    entry->name = newName;
    Changed();
    return S_OK;
  }

  // A null name sets this storage's own times. The access time is ignored. Touch is used instead
  // of Changed, so the storage's modified time is not moved on.
  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME*,
                                            const FILETIME* modified) override {
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    if (!Mutable()) return STG_E_ACCESSDENIED;
    Entry* entry = Node();
    std::shared_ptr<Entry> child;
    if (name) {
      child = Node()->Find(NameView(name));
      if (!child) return STG_E_FILENOTFOUND;
      entry = child.get();
    }
    if (created) entry->created = *created;
    if (modified) entry->modified = *modified;
    document_->Touch();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override {
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    if (!Mutable()) return STG_E_ACCESSDENIED;
    Node()->clsid = clsid;
    document_->Touch();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override {
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    if (!Mutable()) return STG_E_ACCESSDENIED;
    // Only bits inside the mask change. Example: stateBits 0x3, bits 0x5 and mask 0x4 give (0x3 &
    // ~0x4) | (0x5 & 0x4), which is 0x7.
    Node()->stateBits = (Node()->stateBits & ~mask) | (bits & mask);
    document_->Touch();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    Guard guard(document_->Mutex());
    if (Removed()) return STG_E_REVERTED;
    HRESULT hr = S_OK;
    // The root reports the backing's name, which is a file's path or empty for a byte array.
    FillStat(*Node(), mode_, entry_ ? entry_->name : document_->Name(), stat, flags, &hr);
    return hr;
  }

  // The root always reads the document's current tree, so after a document Revert replaces that
  // tree it sees the new one.
  Entry* Node() const { return entry_ ? entry_.get() : document_->Root().get(); }

 private:
  // The root is never reported as removed.
  bool Removed() const { return entry_ && IsGone(*entry_); }
  // A transacted storage takes changes into its copy even when it may not commit them.
  bool Mutable() const { return CanWrite(mode_) || (mode_ & STGM_TRANSACTED); }
  // The element this object was opened on, in its parent's tree (null for the root).
  Entry* Element() const { return !entry_ ? nullptr : entry_->snapshotOf ? entry_->snapshotOf.get() : entry_.get(); }

  // An object on a child storage; a transacted one works on a copy of it.
  HRESULT OpenChildStorage(const std::shared_ptr<Entry>& element, DWORD mode, IStorage** out) {
    // A transacted child gets a deep copy with no parent, linked back through snapshotOf. Commit
    // and Revert copy content across that link.
    std::shared_ptr<Entry> node = element;
    if (mode & STGM_TRANSACTED) {
      try {
        node = DeepCopy(*element, nullptr);
      } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
      }
      node->snapshotOf = element;
    }
    *out = NewStorage(document_, std::move(node), mode);
    return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
  }

  void Changed() {
    Node()->modified = Now();
    document_->Touch();
  }

  // The order of checks decides which error a caller sees. A bad flag comes before the share mode,
  // and the share mode before STGM_DELETEONRELEASE.
  HRESULT CheckChildMode(DWORD mode, bool stream, bool create) const {
    if (Removed()) return STG_E_REVERTED;
    HRESULT hr = CheckMode(mode);
    if (FAILED(hr)) return hr;
    // Elements inside a compound file are opened by one object at a time.
    if ((mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
    if (mode & STGM_DELETEONRELEASE) return STG_E_INVALIDFUNCTION;
    if (stream && (mode & STGM_TRANSACTED)) return STG_E_INVALIDFUNCTION;
    if (create && !CanWrite(mode)) return STG_E_INVALIDFLAG;
    return S_OK;
  }

  HRESULT FindChild(const OLECHAR* name, uint8_t type, std::shared_ptr<Entry>* out) const {
    if (!name) return STG_E_INVALIDPOINTER;
    if (!IsValidName(NameView(name))) return STG_E_INVALIDNAME;
    std::shared_ptr<Entry> entry = Node()->Find(NameView(name));
    // An element of the other type counts as not found.
    if (!entry || entry->type != type) return STG_E_FILENOTFOUND;
    *out = std::move(entry);
    return S_OK;
  }

  // A new element; with STGM_CREATE it replaces one of the same name.
  // Existence is told before access: a read-only storage says STG_E_FILEALREADYEXISTS for
  // a name it holds, STG_E_ACCESSDENIED for a new one.
  HRESULT MakeChild(const OLECHAR* name, uint8_t type, DWORD mode, std::shared_ptr<Entry>* out) {
    if (!name || !IsValidName(NameView(name))) return STG_E_INVALIDNAME;
    auto& children = Node()->children;
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& c) { return CompareNames(c->name, NameView(name)) == 0; });
    // An object still open on the element replaced answers STG_E_REVERTED from then on.
    if (it != children.end() && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    // This check comes after the existence check, as the comment above MakeChild describes.
    if (!Mutable()) return STG_E_ACCESSDENIED;
    try {
      auto entry = std::make_shared<Entry>();
      entry->name = name;
      entry->type = type;
      // A raw back pointer to the storage node. Removal and replacement clear it on the element
      // they unlink.
      entry->parent = Node();
      // Only storages get creation and modification times; a new stream keeps zero times.
      if (type == kTypeStorage) entry->created = entry->modified = Now();
      if (it != children.end()) {
        MarkRemoved(**it);
        (*it)->parent = nullptr;
        *it = entry;
      } else {
        children.push_back(entry);
      }
      *out = std::move(entry);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    Changed();
    return S_OK;
  }

  // Copies one element (and all under it) into another storage, through its interface.
  HRESULT CopyElement(const Entry& element, IStorage* target, const std::u16string& name) {
    // With STGM_CREATE, an element of the same name already in the target is replaced.
    const DWORD mode = STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE;
    if (element.type == kTypeStream) {
      IStream* stream = nullptr;
      HRESULT hr = target->CreateStream(name.c_str(), mode, 0, 0, &stream);
      if (FAILED(hr)) return hr;
      const std::vector<uint8_t> data = element.data;  // the target may be this document
      size_t done = 0;
      while (SUCCEEDED(hr) && done < data.size()) {
        ULONG put = 0;
        // Write takes a ULONG, so the data goes in pieces of at most 2^30 bytes.
        const ULONG want = static_cast<ULONG>(std::min<size_t>(data.size() - done, 1u << 30));
        hr = stream->Write(data.data() + done, want, &put);
        // A write that accepts nothing is treated as a fault, since the loop would otherwise never
        // finish.
        if (SUCCEEDED(hr) && put == 0) hr = STG_E_WRITEFAULT;
        done += put;
      }
      stream->Release();
      return hr;
    }
    IStorage* storage = nullptr;
    HRESULT hr = target->CreateStorage(name.c_str(), mode, 0, 0, &storage);
    if (FAILED(hr)) return hr;
    // Iterates over a copy of the list, because the target may be in this same document.
    const std::vector<std::shared_ptr<Entry>> children = element.children;
    for (const auto& child : children) {
      hr = CopyElement(*child, storage, child->name);
      if (FAILED(hr)) break;
    }
    // Class and state bits are set only when every child copied.
    if (SUCCEEDED(hr)) {
      storage->SetClass(element.clsid);
      storage->SetStateBits(element.stateBits, 0xFFFFFFFF);
    }
    storage->Release();
    return hr;
  }

  std::shared_ptr<Document> document_;
  std::shared_ptr<Entry> entry_;  // null for the root, which follows the document's tree
  DWORD mode_;
};

}  // namespace

IStorage* NewRootStorage(std::shared_ptr<Document> document) {
  try {
    // The mode is read before `document` is moved into the constructor call.
    const DWORD mode = document->Mode();
    return new StorageObject(std::move(document), nullptr, mode);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Returns null when allocation fails; the storage methods that call it turn null into
// STG_E_INSUFFICIENTMEMORY.
IStorage* NewStorage(std::shared_ptr<Document> document, std::shared_ptr<Entry> entry, DWORD mode) {
  try {
    return new StorageObject(std::move(document), std::move(entry), mode);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Returns null when allocation fails. `counted` decides whether the stream adds to the entry's
// openCount.
IStream* NewStream(std::shared_ptr<Document> document, std::shared_ptr<Entry> entry, DWORD mode, uint64_t position,
                   bool counted) {
  try {
    return new StreamObject(std::move(document), std::move(entry), mode, position, counted);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace kx2::cfb
