#pragma once

#include <gio/gio.h>

#include <memory>

#include "platform/body_source.hpp"

namespace tarvelo::platform::gtk {

// A GInputStream over a body that is read only as the stream's reader asks for it. The stream
// offers no polling, so GIO runs its asynchronous reads on its own worker threads: a web view
// taking a large game file never reads it on the event loop.
GInputStream* body_stream_new(std::shared_ptr<const BodySource> source);

}  // namespace tarvelo::platform::gtk
