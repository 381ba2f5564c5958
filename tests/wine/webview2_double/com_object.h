#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <utility>

// The plumbing every object of the double shares: reference counting and QueryInterface, and the
// COM conventions for values handed out.
namespace pellucora::platform::windows::webview2::test_double {

using Microsoft::WRL::ComPtr;

// IUnknown for an object implementing `Interfaces` (each with a static `iid`). The first one
// answers for IUnknown. An interface the object answers for through another's vtable (a base
// interface such as ICoreWebView2Settings under ICoreWebView2Settings2) comes from `also_answer`.
// Everything runs on the thread that made the environment, so the count needs no atomics.
// The interfaces have no virtual destructor (it would take a vtable slot); this class's own,
// virtual, is what Release reaches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = find(requested);
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Only Release ends an object.
  virtual ~ComObject() = default;
  virtual void* also_answer(REFIID /*requested*/) { return nullptr; }

 private:
  template <class First, class... Rest>
  First* first() {
    return static_cast<First*>(this);
  }
  template <class Interface>
  bool take(REFIID requested, void** found) {
    if (!IsEqualIID(requested, Interface::iid)) return false;
    *found = static_cast<Interface*>(this);
    return true;
  }
  void* find(REFIID requested) {
    if (IsEqualIID(requested, IID_IUnknown)) return static_cast<IUnknown*>(first<Interfaces...>());
    void* found = nullptr;
    return (take<Interfaces>(requested, &found) || ...) ? found : also_answer(requested);
  }

  ULONG references_ = 1;
};
#pragma GCC diagnostic pop

// The double's own object behind `object`, or null for an object of the program's. Classes looked
// up this way answer their own `own_iid` with their `this` (see ComObject::also_answer).
template <class T>
T* own_object(IUnknown* object) {
  void* found = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(T::own_iid, &found))) return nullptr;
  auto* own = static_cast<T*>(found);
  own->Release();
  return own;
}

// A new object of class `T` holding its first reference.
template <class T, class... Args>
ComPtr<T> make(Args&&... args) {
  ComPtr<T> object;
  object.Attach(new T(std::forward<Args>(args)...));
  return object;
}

// Texts handed out are the caller's to free with CoTaskMemFree.
HRESULT copy_out(const std::wstring& text, LPWSTR* value);

// A reference for the caller, or null.
template <class Interface>
HRESULT give(Interface* object, Interface** value) {
  if (value == nullptr) return E_POINTER;
  *value = object;
  if (object != nullptr) object->AddRef();
  return S_OK;
}

template <class T>
HRESULT give_value(T held, T* value) {
  if (value == nullptr) return E_POINTER;
  *value = held;
  return S_OK;
}

// A text passed in; null reads as empty, as the engine treats it.
inline std::wstring copy_in(LPCWSTR text) { return text == nullptr ? std::wstring() : text; }

}  // namespace pellucora::platform::windows::webview2::test_double
