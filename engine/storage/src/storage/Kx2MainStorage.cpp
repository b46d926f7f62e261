// The document's main compound file: opening and creating it on disk or in memory, and its header word.
#include <plastrum/Kx2Storage.h>

#include <plastrum/Kx2Failure.h>

#include <cstring>

#include <basalt/error.h>
#include <kx2/ByteOrder.h>
#include <win/fileapi.h>
#include <win/kernel.h>

namespace {

// The stream that holds the document header; ReadHeader opens it, and WriteHeader opens it or
// creates it if it is missing.
constexpr const char16_t* kHeaderStream = u"DocumentCore";
// WordAt32 reads the word at this offset, bytes 32 to 35 of the 128-byte header.
constexpr int kHeaderWordOffset = 32;
// File-error details of a document that cannot be created.
constexpr uint32_t kDetailAccessDenied = 14;
constexpr uint32_t kDetailSharingViolation = 15;

// Passes a failed call's HRESULT on to Kx2::Fail as a 32-bit code.
void FailWith(HRESULT hr) { Kx2::Fail(static_cast<uint32_t>(hr)); }

// The word is loaded through kx2::LoadLe32 from the bytes at the offset, not cast from the buffer
// in place.
uint32_t WordAt32(const void* header) {
  const auto* p = static_cast<const uint8_t*>(header) + kHeaderWordOffset;
  return kx2::LoadLe32(p);
}

}  // namespace

// heldFile_ starts as INVALID_HANDLE_VALUE, the value that ReleaseHold and IsHoldingFile treat as
// no hold, so closing an unopened object closes no handle.
CKx2MainStorage::CKx2MainStorage() : headerWord32_(0), created_(0), heldFile_(INVALID_HANDLE_VALUE) {}

CKx2MainStorage::~CKx2MainStorage() { Close(); }

// Releases the storage first and then the file hold; the destructor calls this, so both go on
// destruction.
void CKx2MainStorage::Close() {
  CKx2Storage::Close();
  ReleaseHold();
}

// With report FALSE a failure only returns FALSE and stores no error. created_ becomes 0 because
// the file was opened, not made.
BOOL CKx2MainStorage::Open(const char16_t* path, DWORD mode, BOOL report) {
  IStorage* opened = nullptr;
  const HRESULT hr = StgOpenStorage(path, nullptr, mode, nullptr, 0, &opened);
  if (FAILED(hr)) {
    if (report) FailWith(hr);
    return FALSE;
  }
  Keep(opened);
  created_ = 0;
  return TRUE;
}

// Unlike Open, the two access failures store a file error that carries the path. Any other HRESULT
// is stored as a plain error, and with report FALSE nothing is stored.
BOOL CKx2MainStorage::Create(const char16_t* path, DWORD mode, BOOL report) {
  IStorage* created = nullptr;
  const HRESULT hr = StgCreateDocfile(path, mode, 0, &created);
  if (FAILED(hr)) {
    if (!report) return FALSE;
    if (hr == STG_E_ACCESSDENIED)
      Basalt::Error::BaseError::_SetFileError(kDetailAccessDenied, path);
    else if (hr == STG_E_SHAREVIOLATION)
      Basalt::Error::BaseError::_SetFileError(kDetailSharingViolation, path);
    else
      Basalt::Error::BaseError::_SetError(static_cast<uint32_t>(hr));
    Kx2::ThrowIfEnabled();
    return FALSE;
  }
  Keep(created);
  created_ = 1;
  return TRUE;
}

// memoryTaken tells the caller who frees the HGLOBAL. It stays false until the byte array exists;
// because CreateILockBytesOnHGlobal gets TRUE for delete-on-release, the block then belongs to the
// byte array.
BOOL CKx2MainStorage::OpenOnMemoryImpl(HGLOBAL memory, DWORD mode, bool* memoryTaken) {
  *memoryTaken = false;
  ILockBytes* lockBytes = nullptr;
  if (FAILED(CreateILockBytesOnHGlobal(memory, TRUE, &lockBytes)) || !lockBytes) return FALSE;
  *memoryTaken = true;  // freed with the byte array from here on
  IStorage* storage = nullptr;
  const HRESULT hr = (mode & STGM_CREATE) ? StgCreateDocfileOnILockBytes(lockBytes, mode, 0, &storage)
                                          : StgOpenStorageOnILockBytes(lockBytes, nullptr, mode, nullptr, 0, &storage);
  // The storage takes its own reference to the byte array, so this one is dropped either way.
  // After a failed storage call this is the last release, and the memory goes with it.
  lockBytes->Release();
  if (FAILED(hr)) {
    FailWith(hr);
    return FALSE;
  }
  Keep(storage);
  // STGM_CREATE picks both the call above and this flag, so created_ is 1 exactly when a new
  // docfile was made on the memory.
  created_ = (mode & STGM_CREATE) ? 1 : 0;
  return TRUE;
}

BOOL CKx2MainStorage::OpenOnMemory(HGLOBAL memory, DWORD mode) {
  bool taken = false;
  return OpenOnMemoryImpl(memory, mode, &taken);
}

// Returns the memory handle on success, or nullptr if allocation or opening fails. The byte array,
// held by the storage, frees that memory when it is released.
HGLOBAL CKx2MainStorage::CreateInMemory(SIZE_T bytes, DWORD mode) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
  if (!memory) {
    Kx2::Fail(Basalt::Error::kErrorOutOfMemory);
    return nullptr;
  }
  bool taken = false;
  if (OpenOnMemoryImpl(memory, mode, &taken)) return memory;
  if (!taken) GlobalFree(memory);  // a byte array that was made has freed it already
  return nullptr;
}

// Any earlier hold is released first. Returns 1 with no hold for a null path, and 0 when the file
// cannot be opened or the lock fails.
int CKx2MainStorage::HoldFile(const char16_t* path) {
  ReleaseHold();
  if (!path) return 1;
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // Share modes stop writers in this process; other processes see this lock, which the
  // compound-file layer tests before it opens a document for writing.
  if (!LockFile(file, KX2_STG_HOLD_LOCK_OFFSET_LOW, KX2_STG_HOLD_LOCK_OFFSET_HIGH, 1, 0)) {
    // On a failed lock the handle is closed, and heldFile_ keeps the invalid value that
    // ReleaseHold left.
    CloseHandle(file);
    return 0;
  }
  heldFile_ = file;
  return 1;
}

void CKx2MainStorage::ReleaseHold() {
  // Returns early when nothing is held, so Close and HoldFile can both call this without checking.
  if (heldFile_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(heldFile_);
  heldFile_ = INVALID_HANDLE_VALUE;
}

bool CKx2MainStorage::IsHoldingFile() const { return heldFile_ != INVALID_HANDLE_VALUE; }

// Returns 0 when no storage is open, the header pointer is null, or the stream is missing or
// short. On success it copies the header out and caches its word in headerWord32_.
int CKx2MainStorage::ReadHeader(void* header) {
  if (!storage_ || !header) return 0;
  CKx2Stream stream;
  if (!OpenStream(kHeaderStream, stream, kHeaderRead)) return 0;
  uint8_t block[kHeaderSize];
  // Read returns -1 after storing its own error, so the end-of-data error below is set only for a
  // short read of 0 to 127 bytes.
  const int32_t got = stream.Read(block, kHeaderSize);
  stream.Close();
  if (got != kHeaderSize) {
    // A header is 128 bytes: a shorter stream holds no header, and the caller's block
    // keeps what it had.
    if (got >= 0) Basalt::Error::BaseError::_SetError(Basalt::Error::kErrorEndOfData);
    return 0;
  }
  std::memcpy(header, block, kHeaderSize);
  headerWord32_ = WordAt32(header);
  return 1;
}

// headerWord32_ is updated only when all 128 bytes were written, so a short write leaves the old
// cached word in place.
int CKx2MainStorage::WriteHeader(const void* header) {
  if (!header) return 0;
  CKx2Stream stream;
  if (!OpenOrCreateStream(kHeaderStream, stream, kHeaderWrite)) return 0;
  const int32_t put = stream.Write(header, kHeaderSize);
  stream.Close();
  if (put != kHeaderSize) return 0;
  headerWord32_ = WordAt32(header);
  return 1;
}
