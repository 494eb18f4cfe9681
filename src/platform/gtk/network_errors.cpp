#include "platform/gtk/network_errors.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace tarvelo::platform::gtk {

using Kind = DownloadError::Kind;

Kind network_failure_kind(const GError* error, bool network_available) {
    if (!error) return Kind::failed;
    if (error->domain == G_RESOLVER_ERROR) {
        // A name server that cannot be asked is a network that is not there.
        if (!network_available || error->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE) return Kind::no_network;
        return Kind::not_found;
    }
    if (error->domain == G_TLS_ERROR || error->domain == SOUP_SESSION_ERROR) return Kind::bad_answer;
    if (error->domain != G_IO_ERROR) return Kind::failed;
    switch (error->code) {
        case G_IO_ERROR_NETWORK_UNREACHABLE: return Kind::no_network;
        case G_IO_ERROR_HOST_UNREACHABLE: return network_available ? Kind::no_answer : Kind::no_network;
        // Refused, timed out, cut off: the server's side, whatever the system thinks of the network.
        default: return Kind::no_answer;
    }
}

}  // namespace tarvelo::platform::gtk
