// Reading, writing and seeking one stream of a compound file as a byte store.
#include <plastrum/Kx2Stream.h>

#include <plastrum/Kx2Failure.h>

#include <basalt/error.h>

namespace {

// Passes a failed stream call's HRESULT on to Kx2::Fail.
void FailStreamCall(HRESULT hr) { Kx2::Fail(static_cast<uint32_t>(hr)); }

}  // namespace

CKx2Stream::CKx2Stream() = default;

CKx2Stream::~CKx2Stream() { Close(); }

// A different stream already attached is detached and released first, while the same pointer is
// kept. Returns 0 only for a null stream; a failed Stat still returns 1 and leaves mode_
// unchanged.
int CKx2Stream::Attach(IStream* stream, BOOL addRef) {
  if (GetStream() && GetStream() != stream) Detach(TRUE);
  handle_ = reinterpret_cast<intptr_t>(stream);
  if (!stream) return 0;
  if (addRef) stream->AddRef();
  STATSTG stat = {};
  const HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) {
    FailStreamCall(hr);
    return 1;
  }
  // Read-write is tested first, and since STGM_READ is zero, a mode with no write bits means read.
  if (stat.grfMode & STGM_READWRITE)
    mode_ = kModeReadWrite;
  else if (stat.grfMode & STGM_WRITE)
    mode_ = kModeWrite;
  else
    mode_ = kModeRead;
  return 1;
}

void CKx2Stream::Detach(BOOL release) {
  IStream* stream = GetStream();
  handle_ = 0;
  if (stream && release) stream->Release();
}

int CKx2Stream::Clone(CKx2Stream& target) {
  IStream* stream = GetStream();
  if (!stream) return 0;
  IStream* clone = nullptr;
  if (FAILED(stream->Clone(&clone)) || !clone) return 0;
  target.Attach(clone, FALSE);  // the clone's one reference goes to the target
  return 1;
}

// Returns the count of bytes read, 0 with no stream or n ≤ 0, or -1 on failure. An error that is
// already stored is kept, not overwritten with the HRESULT.
int32_t CKx2Stream::Read(void* buffer, int32_t n) {
  IStream* stream = GetStream();
  if (!stream || n <= 0) return 0;
  ULONG got = 0;
  const HRESULT hr = stream->Read(buffer, static_cast<ULONG>(n), &got);
  if (FAILED(hr)) {
    if (Basalt::Error::BaseError::_GetError() == 0) Basalt::Error::BaseError::_SetError(static_cast<uint32_t>(hr));
    Kx2::ThrowIfEnabled();
    return -1;
  }
  return static_cast<int32_t>(got);
}

// Unlike Read, a failed write returns 0, so only the stored error tells it apart from writing
// nothing.
int32_t CKx2Stream::Write(const void* buffer, int32_t n) {
  IStream* stream = GetStream();
  if (!stream || n <= 0) return 0;
  ULONG put = 0;
  const HRESULT hr = stream->Write(buffer, static_cast<ULONG>(n), &put);
  if (FAILED(hr)) {
    FailStreamCall(hr);
    return 0;
  }
  return static_cast<int32_t>(put);
}

// origin goes to IStream::Seek unchanged as its origin value, and only the low 32 bits of the new
// position are returned.
int32_t CKx2Stream::Seek(int32_t offset, int origin) {
  IStream* stream = GetStream();
  if (!stream) return -1;
  LARGE_INTEGER move;
  move.QuadPart = offset;  // sign-extended
  ULARGE_INTEGER position = {};
  const HRESULT hr = stream->Seek(move, static_cast<DWORD>(origin), &position);
  if (FAILED(hr)) {
    FailStreamCall(hr);
    return -1;
  }
  return static_cast<int32_t>(position.LowPart);
}

// Returns 0 with no stream but -1 when Stat fails; a size of 2 GB or more loses its high bits in
// the cast.
int32_t CKx2Stream::GetLength() {
  IStream* stream = GetStream();
  if (!stream) return 0;
  STATSTG stat = {};
  const HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) {
    FailStreamCall(hr);
    return -1;
  }
  return static_cast<int32_t>(stat.cbSize.LowPart);
}

int CKx2Stream::SetLength(int32_t n) {
  IStream* stream = GetStream();
  if (!stream) return 0;
  ULARGE_INTEGER size;
  // Casting through uint32_t turns a negative n into a size near 4 GB, so -1 becomes 0xFFFFFFFF
  // instead of sign-extending to 64 bits.
  size.QuadPart = static_cast<uint32_t>(n);
  const HRESULT hr = stream->SetSize(size);
  if (FAILED(hr)) {
    FailStreamCall(hr);
    return 0;
  }
  return 1;
}

// The buffered layer is closed while the stream is still attached, and the stream is released
// after it; with no stream attached nothing is done.
void CKx2Stream::Close() {
  if (!GetStream()) return;
  CKx2BufIO::Close();
  Detach(TRUE);
}
