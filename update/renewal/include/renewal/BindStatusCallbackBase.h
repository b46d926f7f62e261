// What the library's bind-status callbacks have in common, written once: every binding
// operation but the progress report is not implemented. The identity operations differ by
// kind and are a separate layer under it: the two callbacks a download is given on its
// caller's stack (or with their owner) answer fixed values and count nothing, while the
// download worker's relay, which a transfer on another thread holds, is a counted object.
#pragma once

#include <kx2/ComObject.h>
#include <win/types.h>
#include <win/urlmon.h>

KX2_IID(IBindStatusCallback, IID_IBindStatusCallback)

namespace renewal {

// The binding operations over an identity layer (Identity implements IUnknown's three
// operations for IBindStatusCallback); each derived callback adds OnProgress.
template <class Identity>
class __attribute__((visibility("default"))) BindingOperations : public Identity {
 public:
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

 protected:
  BindingOperations() = default;
  ~BindingOperations() = default;
};

// The identity of a callback that is not counted: QueryInterface clears its out-pointer and
// answers kQueryAnswer, AddRef and Release return kCount.
template <HRESULT kQueryAnswer, ULONG kCount>
class __attribute__((visibility("default"))) FixedIdentity : public IBindStatusCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return kQueryAnswer;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return kCount; }
  ULONG STDMETHODCALLTYPE Release() override { return kCount; }

 protected:
  FixedIdentity() = default;
  ~FixedIdentity() = default;
};

// The silent check's callback: E_NOTIMPL and 0.
using UncountedBindCallback = BindingOperations<FixedIdentity<E_NOTIMPL, 0>>;
// The dialog's progress bar callback: E_NOINTERFACE and 1.
using DialogBindCallback = BindingOperations<FixedIdentity<E_NOINTERFACE, 1>>;
// A counted callback (kx2::ComObject): created with one reference, freed by its last Release.
using CountedBindCallback = BindingOperations<kx2::ComObject<IBindStatusCallback>>;

}  // namespace renewal
