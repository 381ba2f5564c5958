#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/windows/wide_text.h"

namespace pellucora::platform::windows::webview2 {

namespace detail {

// COM objects go away through Release, never through delete on an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <class Interface, class Invoke>
class Handler;

// A COM object for one of the engine's handler interfaces (IUnknown and a single Invoke),
// forwarding Invoke to a function.
template <class Interface, class... Args>
class Handler<Interface, HRESULT (Interface::*)(Args...)> final : public Interface {
 public:
  explicit Handler(std::function<HRESULT(Args...)> function) : function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(requested, IID_IUnknown) || IsEqualIID(requested, Interface::iid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  ~Handler() = default;

  std::function<HRESULT(Args...)> function_;
  std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

}  // namespace detail

// The engine's completion and event handlers take COM objects; this makes one from a function
// taking Invoke's parameters.
template <class Interface, class Function>
Microsoft::WRL::ComPtr<Interface> make_handler(Function function) {
  Microsoft::WRL::ComPtr<Interface> handler;
  handler.Attach(new detail::Handler<Interface, decltype(&Interface::Invoke)>(std::move(function)));
  return handler;
}

// The object's `Interface`, or null when it has none.
template <class Interface>
Microsoft::WRL::ComPtr<Interface> query(IUnknown* object) {
  Microsoft::WRL::ComPtr<Interface> found;
  if (object != nullptr) {
    object->QueryInterface(Interface::iid, reinterpret_cast<void**>(found.GetAddressOf()));
  }
  return found;
}

// The engine hands out texts it allocated with CoTaskMemAlloc: this reads one as UTF-8 and frees
// it. `get` is a getter such as ICoreWebView2::get_Source; a failed getter gives "".
template <class Get>
std::string read_text(Get get) {
  LPWSTR raw = nullptr;
  HRESULT result = get(&raw);
  std::string text;
  if (SUCCEEDED(result) && raw != nullptr) text = to_utf8(raw);
  CoTaskMemFree(raw);
  return text;
}

}  // namespace pellucora::platform::windows::webview2
