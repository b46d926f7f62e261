// Opening, creating and listing the sub-storages and streams of a compound file.
#include <plastrum/Kx2Storage.h>

#include <plastrum/Kx2Failure.h>

#include <basalt/error.h>

namespace {

// Passes a failed storage call's HRESULT on to Kx2::Fail.
void FailStorageCall(HRESULT hr) { Kx2::Fail(static_cast<uint32_t>(hr)); }

}  // namespace

// With addRef TRUE the wrapper takes a reference of its own. With FALSE it adopts the caller's
// reference, which the destructor then releases.
CKx2Storage::CKx2Storage(IStorage* storage, BOOL addRef) : storage_(storage) {
  if (storage_ && addRef) storage_->AddRef();
}

CKx2Storage::~CKx2Storage() {
  if (storage_) storage_->Release();
}

// storage_ is nulled before the release, so a later Close or the destructor releases nothing
// twice.
void CKx2Storage::Close() {
  IStorage* storage = storage_;
  storage_ = nullptr;
  if (storage) storage->Release();
}

// With release FALSE the reference passes to whoever still holds the pointer, and this wrapper
// simply forgets it.
void CKx2Storage::Detach(BOOL release) {
  IStorage* storage = storage_;
  storage_ = nullptr;
  if (storage && release) storage->Release();
}

// Adopts the given reference without AddRef and releases the old one; callers pass pointers fresh
// from a create or open call.
void CKx2Storage::Keep(IStorage* storage) {
  IStorage* old = storage_;
  storage_ = storage;
  if (old) old->Release();
}

// other's Close releases its reference, so the AddRef before it keeps the storage alive through
// the handover. This also works when other is this object, and the result is always 1.
int CKx2Storage::TakeOver(CKx2Storage& other) {
  IStorage* taken = other.storage_;
  if (taken) taken->AddRef();
  other.Close();
  Keep(taken);
  return 1;
}

BOOL CKx2Storage::CreateStorage(const char16_t* name, CKx2Storage& child, DWORD mode) {
  if (!storage_) return FALSE;
  IStorage* created = nullptr;
  const HRESULT hr = storage_->CreateStorage(name, mode, 0, 0, &created);
  if (FAILED(hr)) {
    FailStorageCall(hr);
    return FALSE;
  }
  child.Keep(created);
  return TRUE;
}

BOOL CKx2Storage::OpenStorage(const char16_t* name, CKx2Storage& child, DWORD mode) {
  if (!storage_) return FALSE;
  IStorage* opened = nullptr;
  const HRESULT hr = storage_->OpenStorage(name, nullptr, mode, nullptr, 0, &opened);
  if (FAILED(hr)) {
    FailStorageCall(hr);
    return FALSE;
  }
  child.Keep(opened);
  return TRUE;
}

BOOL CKx2Storage::CreateStream(const char16_t* name, CKx2Stream& stream, DWORD mode) {
  if (!storage_ || !name) return FALSE;
  IStream* created = nullptr;
  const HRESULT hr = storage_->CreateStream(name, mode, 0, 0, &created);
  if (FAILED(hr)) {
    FailStorageCall(hr);
    return FALSE;
  }
  // Attach adds its own reference, so the one returned by CreateStream is released next, leaving
  // the wrapper with one.
  stream.Attach(created, TRUE);
  created->Release();
  return TRUE;
}

BOOL CKx2Storage::OpenStream(const char16_t* name, CKx2Stream& stream, DWORD mode) {
  return OpenStream(name, stream, mode, FALSE);
}

// quiet skips storing the error; OpenOrCreateStream uses it because a missing stream there is an
// expected case.
BOOL CKx2Storage::OpenStream(const char16_t* name, CKx2Stream& stream, DWORD mode, BOOL quiet) {
  if (!storage_ || !name) return FALSE;
  IStream* opened = nullptr;
  const HRESULT hr = storage_->OpenStream(name, nullptr, mode, 0, &opened);
  if (FAILED(hr)) {
    if (!quiet) Basalt::Error::BaseError::_SetError(static_cast<uint32_t>(hr));
    return FALSE;
  }
  stream.Attach(opened, TRUE);
  opened->Release();
  return TRUE;
}

BOOL CKx2Storage::OpenOrCreateStream(const char16_t* name, CKx2Stream& stream, DWORD mode) {
  if (OpenStream(name, stream, mode, TRUE)) return TRUE;
  // STGM_CREATE lets the create replace an element of that name that could not be opened as a
  // stream.
  return CreateStream(name, stream, mode | STGM_CREATE);
}

// A failure only returns FALSE; no error is stored.
BOOL CKx2Storage::DestroyElement(const char16_t* name) {
  if (!storage_ || !name) return FALSE;
  return SUCCEEDED(storage_->DestroyElement(name)) ? TRUE : FALSE;
}

BOOL CKx2Storage::Commit(DWORD flags) {
  if (!storage_) return FALSE;
  const HRESULT hr = storage_->Commit(flags);
  if (FAILED(hr)) {
    FailStorageCall(hr);
    return FALSE;
  }
  return TRUE;
}
