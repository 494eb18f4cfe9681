#pragma once

#include <glib.h>

#include "platform/http_client.hpp"

namespace tarvelo::platform::gtk {

// Why a request got no usable answer, read from the client's error by its domain and code: its
// message is written for people, in the desktop's language, and says one thing in many ways. A
// name that does not resolve, or a host that cannot be reached, means no network at all when the
// system knows of none (`network_available`), and then only.
DownloadError::Kind network_failure_kind(const GError* error, bool network_available);

}  // namespace tarvelo::platform::gtk
