// One open compound file, shared by the storage and stream objects opened on it.
#include "ole/storage_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <win/fileapi.h>
#include <win/kernel.h>

#include "kx2/CompoundFileCommit.h"
#include "ole/cfb_format.h"

namespace kx2::cfb {
namespace {

HRESULT StorageErrorFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return STG_E_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return STG_E_PATHNOTFOUND;
    case ERROR_TOO_MANY_OPEN_FILES:
      return STG_E_TOOMANYOPENFILES;
    case ERROR_ACCESS_DENIED:
      return STG_E_ACCESSDENIED;
    case ERROR_INVALID_HANDLE:
      return STG_E_INVALIDHANDLE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return STG_E_INSUFFICIENTMEMORY;
    case ERROR_WRITE_PROTECT:
      return STG_E_DISKISWRITEPROTECTED;
    case ERROR_SHARING_VIOLATION:
      return STG_E_SHAREVIOLATION;
    case ERROR_LOCK_VIOLATION:
      return STG_E_LOCKVIOLATION;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return STG_E_FILEALREADYEXISTS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return STG_E_INVALIDNAME;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return STG_E_MEDIUMFULL;
    case ERROR_READ_FAULT:
      return STG_E_READFAULT;
    case ERROR_WRITE_FAULT:
      return STG_E_WRITEFAULT;
    default:
      return HRESULT_FROM_WIN32(error);
  }
}

HRESULT LastStorageError() {
  const DWORD error = GetLastError();
  return error ? StorageErrorFromWin32(error) : STG_E_UNKNOWN;
}

class FileBacking : public Backing {
 public:
  FileBacking(HANDLE file, std::u16string path, bool deleteOnRelease)
      : file_(file), path_(std::move(path)), deleteOnRelease_(deleteOnRelease) {}
  ~FileBacking() override {
    CloseHandle(file_);
    if (deleteOnRelease_) DeleteFileW(path_.c_str());
  }

  HRESULT Size(uint64_t* size) override {
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(file_, &bytes)) return LastStorageError();
    *size = static_cast<uint64_t>(bytes.QuadPart);
    return S_OK;
  }

  HRESULT ReadAt(uint64_t offset, size_t count, std::vector<uint8_t>* out) override {
    out->resize(count);
    if (!Seek(offset)) return LastStorageError();
    size_t done = 0;
    while (done < count) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(file_, out->data() + done, want, &got, nullptr)) return LastStorageError();
      if (got == 0) break;
      done += got;
    }
    out->resize(done);
    return S_OK;
  }

  HRESULT WriteAt(uint64_t offset, const uint8_t* bytes, uint64_t count, int step) override {
    if (!Seek(offset)) return LastStorageError();
    uint64_t done = 0;
    while (done < count) {
      const DWORD want = static_cast<DWORD>(std::min(count - done, kPiece));
      DWORD put = 0;
      if (!WriteFile(file_, bytes + done, want, &put, nullptr)) return LastStorageError();
      if (put == 0) return STG_E_WRITEFAULT;
      done += put;
      ReportCommitStep(step);
    }
    return S_OK;
  }

  HRESULT Flush(int step) override {
    if (!FlushFileBuffers(file_)) return LastStorageError();
    ReportCommitStep(step);
    return S_OK;
  }

  HRESULT Truncate(uint64_t size) override {
    if (!Seek(size) || !SetEndOfFile(file_)) return LastStorageError();
    ReportCommitStep(KX2_COMMIT_TRIMMED);
    return S_OK;
  }

  std::u16string Name() const override { return path_; }
  HRESULT LockDocument(bool exclusive) override { return LockDocumentBytes(file_, exclusive); }
  void UnlockDocument() override { UnlockDocumentBytes(file_); }

 private:
  // Writes go in pieces of this size, the commit hook told after each.
  static constexpr uint64_t kPiece = uint64_t{1} << 20;

  bool Seek(uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) != FALSE;
  }

  HANDLE file_;
  std::u16string path_;
  bool deleteOnRelease_;
};

class LockBytesBacking : public Backing {
 public:
  explicit LockBytesBacking(ILockBytes* lockBytes) : lockBytes_(lockBytes) { lockBytes_->AddRef(); }
  ~LockBytesBacking() override { lockBytes_->Release(); }

  HRESULT Size(uint64_t* size) override {
    STATSTG stat = {};
    const HRESULT hr = lockBytes_->Stat(&stat, STATFLAG_NONAME);
    *size = stat.cbSize.QuadPart;
    return hr;
  }

  HRESULT ReadAt(uint64_t offset, size_t count, std::vector<uint8_t>* out) override {
    out->resize(count);
    size_t done = 0;
    while (done < count) {
      const ULONG want = static_cast<ULONG>(std::min<size_t>(count - done, 1u << 30));
      ULONG got = 0;
      ULARGE_INTEGER at;
      at.QuadPart = offset + done;
      const HRESULT hr = lockBytes_->ReadAt(at, out->data() + done, want, &got);
      if (FAILED(hr)) return hr;
      if (got == 0) break;
      done += got;
    }
    out->resize(done);
    return S_OK;
  }

  // A byte array is no file: the commit hook is not told.
  HRESULT WriteAt(uint64_t offset, const uint8_t* bytes, uint64_t count, int) override {
    uint64_t done = 0;
    while (done < count) {
      const ULONG want = static_cast<ULONG>(std::min<uint64_t>(count - done, 1u << 30));
      ULONG put = 0;
      ULARGE_INTEGER at;
      at.QuadPart = offset + done;
      const HRESULT hr = lockBytes_->WriteAt(at, bytes + done, want, &put);
      if (FAILED(hr)) return hr;
      if (put == 0) return STG_E_WRITEFAULT;
      done += put;
    }
    return S_OK;
  }

  HRESULT Flush(int) override { return lockBytes_->Flush(); }

  HRESULT Truncate(uint64_t size) override {
    ULARGE_INTEGER bytes;
    bytes.QuadPart = size;
    return lockBytes_->SetSize(bytes);
  }

  bool Durable() const override { return false; }
  std::u16string Name() const override { return std::u16string(); }

 private:
  ILockBytes* lockBytes_;
};

}  // namespace

std::unique_ptr<Backing> NewLockBytesBacking(ILockBytes* lockBytes) {
  return std::make_unique<LockBytesBacking>(lockBytes);
}

HRESULT OpenFileBacking(const char16_t* path, DWORD mode, bool create, std::unique_ptr<Backing>* out) {
  const bool writable = CanWrite(mode);
  const DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
  DWORD disposition = OPEN_EXISTING;
  if (create) disposition = (mode & STGM_CREATE) ? OPEN_ALWAYS : CREATE_NEW;
  SetLastError(0);
  // Other openers are kept out by the share locks, not by the system's sharing.
  HANDLE file = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastStorageError();
  if (const HRESULT hr = TakeShareLocks(file, mode); FAILED(hr)) {
    CloseHandle(file);
    return hr;
  }
  if (writable) {
    // Another process may hold the document against writers: it keeps this byte locked.
    if (!LockFile(file, KX2_STG_HOLD_LOCK_OFFSET_LOW, KX2_STG_HOLD_LOCK_OFFSET_HIGH, 1, 0)) {
      CloseHandle(file);
      return STG_E_SHAREVIOLATION;
    }
    UnlockFile(file, KX2_STG_HOLD_LOCK_OFFSET_LOW, KX2_STG_HOLD_LOCK_OFFSET_HIGH, 1, 0);
  }
  try {
    *out = std::make_unique<FileBacking>(file, std::u16string(path), (mode & STGM_DELETEONRELEASE) != 0);
  } catch (const std::bad_alloc&) {
    CloseHandle(file);
    return STG_E_INSUFFICIENTMEMORY;
  }
  return S_OK;
}

HRESULT OpenTemporaryBacking(DWORD mode, std::unique_ptr<Backing>* out) {
  char16_t folder[MAX_PATH] = {};
  char16_t path[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, u"STG", 0, path)) return LastStorageError();
  const HRESULT hr = OpenFileBacking(path, mode | STGM_CREATE | STGM_DELETEONRELEASE, true, out);
  if (FAILED(hr)) DeleteFileW(path);
  return hr;
}

Document::Document(std::unique_ptr<Backing> backing, std::shared_ptr<Entry> root, Layout layout, DWORD mode,
                   std::vector<uint8_t> seen)
    : backing_(std::move(backing)),
      root_(std::move(root)),
      layout_(std::move(layout)),
      mode_(mode),
      writable_(CanWrite(mode)),
      seen_(std::move(seen)) {
  if (Transacted()) committed_ = DeepCopy(*root_, nullptr);
}

Document::~Document() {
  // The last object went: in direct mode what was written since the last save reaches the
  // file now.
  if (dirty_ && writable_ && !Transacted()) Save();
}

HRESULT ReadWhole(Backing& backing, std::vector<uint8_t>* out) {
  uint64_t size = 0;
  HRESULT hr = backing.Size(&size);
  if (FAILED(hr)) return hr;
  if (size > (uint64_t{1} << 40)) return STG_E_READFAULT;
  return backing.ReadAt(0, static_cast<size_t>(size), out);
}

HRESULT ReadFingerprint(Backing& backing, std::vector<uint8_t>* out) {
  HRESULT hr = backing.ReadAt(0, kHeaderSize, out);
  if (FAILED(hr) || !HasSignature(out->data(), out->size())) return hr;
  const uint16_t shift = LoadLe16(out->data() + kOffSectorShift);
  if (shift != 9 && shift != 12) return S_OK;
  const uint64_t sector = uint64_t{1} << shift;
  std::vector<uint8_t> rootEntry;
  hr = backing.ReadAt(sector + LoadLe32(out->data() + kOffFirstDirectorySector) * sector, kEntrySize, &rootEntry);
  out->insert(out->end(), rootEntry.begin(), rootEntry.end());
  return hr;
}

HRESULT Document::WriteCommit(uint32_t keepBelow, uint32_t* endSector, uint32_t* freeSectors) {
  uint64_t size = 0;
  HRESULT hr = backing_->Size(&size);
  if (FAILED(hr)) return hr;
  const uint64_t fileSectors = size > kHeaderSize ? (size - kHeaderSize + kHeaderSize - 1) / kHeaderSize : 0;
  CommitPlan plan;
  const bool durable = backing_->Durable();
  hr = PlanCommit(*root_, durable ? layout_ : Layout(),
                  durable ? static_cast<uint32_t>(std::min<uint64_t>(fileSectors, kMaxRegularSector)) : 0, keepBelow,
                  &plan);
  if (FAILED(hr)) return hr;
  // The new sectors, where the document in the file does not lie; then the header that
  // names them.
  for (const CommitPlan::Run& run : plan.writes) {
    hr = backing_->WriteAt(kHeaderSize + uint64_t{run.first} * kHeaderSize, run.bytes.data(), run.bytes.size(),
                           KX2_COMMIT_SECTORS_WRITTEN);
    if (FAILED(hr)) return hr;
  }
  hr = backing_->Flush(KX2_COMMIT_SECTORS_FLUSHED);
  if (SUCCEEDED(hr)) hr = backing_->WriteAt(0, plan.header.data(), plan.header.size(), KX2_COMMIT_HEADER_WRITTEN);
  if (SUCCEEDED(hr)) hr = backing_->Flush(KX2_COMMIT_HEADER_FLUSHED);
  if (FAILED(hr)) return hr;
  // The new document is in force whatever follows: what lies past it goes, and what the
  // previous one used and this one does not is zeroed (a deleted stream's text must not
  // stay in the file). A step that fails here leaves free sectors behind, no damage.
  CommitDone(plan);
  layout_ = std::move(plan.layout);
  *endSector = plan.endSector;
  *freeSectors = plan.freeSectors;
  backing_->Truncate(kHeaderSize + uint64_t{plan.endSector} * kHeaderSize);
  const std::vector<uint8_t> zeros(kClearPiece, 0);
  for (const auto& [first, end] : plan.freed) {
    for (uint64_t at = first; at < end;) {
      const uint64_t sectors = std::min<uint64_t>(end - at, kClearPiece / kHeaderSize);
      if (FAILED(backing_->WriteAt(kHeaderSize + at * kHeaderSize, zeros.data(), sectors * kHeaderSize,
                                   KX2_COMMIT_FREED_CLEARED)))
        return S_OK;
      at += sectors;
    }
  }
  if (!plan.freed.empty()) backing_->Flush(KX2_COMMIT_FREED_CLEARED);
  layout_.staleFree.clear();
  return S_OK;
}

HRESULT Document::Save(DWORD flags) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (!writable_) return STG_E_ACCESSDENIED;
  // From the check that the file is what this opener last saw to the last write, no other
  // opener commits and no reader reads: two commits never plan over the same free sectors,
  // and a reader never sees sectors of a commit under way.
  const DocumentLock alone(*backing_, true);
  if (FAILED(alone.Result())) return alone.Result();
  std::vector<uint8_t> current;
  HRESULT hr = ReadFingerprint(*backing_, &current);
  if (FAILED(hr)) return hr;
  if (current != seen_) {
    // Another opener committed: this one's changes would overwrite that commit, and where
    // that commit's sectors lie is not known here.
    if (flags & STGC_ONLYIFCURRENT) return STG_E_NOTCURRENT;
    layout_ = Layout();
  }
  // Every commit moves the root's time on, so that no two commits look alike.
  const uint64_t last =
      current.size() >= kHeaderSize + kEntrySize ? LoadLe64(current.data() + kHeaderSize + kEntModified) : 0;
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  const uint64_t stamp = std::max((uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime), last + 1);
  root_->modified = FILETIME{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};

  uint32_t end = 0, free = 0;
  hr = WriteCommit(kNoLimit, &end, &free);
  if (FAILED(hr)) return hr;
  // Past half of the file free: the image moves to the front, each sector as safely as in
  // any commit. A compaction that fails leaves the commit above standing.
  if (uint64_t{free} * 2 > end) WriteCommit(end - free, &end, &free);
  ReadFingerprint(*backing_, &seen_);
  dirty_ = false;
  if (Transacted()) committed_ = DeepCopy(*root_, nullptr);
  return S_OK;
}

HRESULT Document::Revert() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (!Transacted()) return S_OK;
  // This opener's own last commit, not the file: another opener may have committed since.
  std::shared_ptr<Entry> fresh = DeepCopy(*committed_, nullptr);
  MarkRemoved(*root_);
  root_ = std::move(fresh);
  dirty_ = false;
  return S_OK;
}

void Document::RootReleased() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (Transacted()) {
    // What was not committed is dropped, and objects still open say so.
    MarkRemoved(*root_);
    return;
  }
  if (dirty_ && writable_) Save();
}

HRESULT CheckMode(DWORD mode) {
  constexpr DWORD kDefinedBits = 0x3 | 0x70 | STGM_CREATE | STGM_TRANSACTED | STGM_CONVERT | STGM_PRIORITY |
                                 STGM_NOSCRATCH | STGM_NOSNAPSHOT | STGM_DIRECT_SWMR | STGM_DELETEONRELEASE |
                                 STGM_SIMPLE;
  if (mode & ~kDefinedBits) return STG_E_INVALIDFLAG;
  if ((mode & 3) == 3) return STG_E_INVALIDFLAG;
  if ((mode & 0x70) > STGM_SHARE_DENY_NONE) return STG_E_INVALIDFLAG;
  return S_OK;
}

LPOLESTR TaskString(const std::u16string& text) {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return copy;
}

}  // namespace kx2::cfb

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }
