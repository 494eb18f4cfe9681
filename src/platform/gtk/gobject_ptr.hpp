#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>

namespace tarvelo::platform::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GVariantUnref {
    void operator()(GVariant* variant) const {
        if (variant) g_variant_unref(variant);
    }
};

// Owns one reference to a GVariant, never a floating one.
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Takes a new reference (for objects the caller does not own yet).
template <typename T>
GObjectPtr<T> retain(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr<T>(object);
}

// Runs `work` on the thread of the default main context at `priority`; safe from any thread.
void post_to_main(std::function<void()> work, int priority = G_PRIORITY_DEFAULT);

}  // namespace tarvelo::platform::gtk
