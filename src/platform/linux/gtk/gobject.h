#pragma once

#include <glib-object.h>

#include "base/handle.h"

namespace pellucora::platform::linux_os {

// Owns one GObject reference (adopts a "transfer full" value).
template <class T>
using GObjectPtr = Handle<T*, g_object_unref>;

// Adds a reference to `object` and owns it.
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace pellucora::platform::linux_os
