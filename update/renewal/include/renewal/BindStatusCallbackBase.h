// What the library's bind-status callbacks answer alike: every binding operation but the
// progress report is not implemented, and the identity operations answer as the callback's
// kind has them. The callbacks live on their caller's stack (or with their owner) for one
// download, so nothing is counted.
#pragma once

#include <win/types.h>
#include <win/urlmon.h>

namespace renewal {

// kQueryAnswer is what QueryInterface answers (its out-pointer always cleared), kCount what
// AddRef and Release return.
template <HRESULT kQueryAnswer, ULONG kCount>
class __attribute__((visibility("default"))) BindStatusCallbackBase : public IBindStatusCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return kQueryAnswer;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return kCount; }
  ULONG STDMETHODCALLTYPE Release() override { return kCount; }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

 protected:
  BindStatusCallbackBase() = default;
  ~BindStatusCallbackBase() = default;
};

// The silent check's callback: E_NOTIMPL and 0.
using UncountedBindCallback = BindStatusCallbackBase<E_NOTIMPL, 0>;
// The dialog's callbacks: E_NOINTERFACE and 1.
using DialogBindCallback = BindStatusCallbackBase<E_NOINTERFACE, 1>;

}  // namespace renewal
