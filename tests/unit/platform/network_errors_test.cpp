#include "platform/gtk/network_errors.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

namespace tarvelo::platform::gtk {
namespace {

using Kind = DownloadError::Kind;

// The client's message is written for people, in the desktop's language; the reason is read from
// its domain and code alone, so the same failure reads the same in any language.
TEST(NetworkErrors, AreToldByTheClientsCodeNotItsWords) {
    const struct {
        const char* name;
        GQuark domain;
        int code;
        bool network_available;
        Kind kind;
    } cases[] = {
        {"a name not found, no network", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, false, Kind::no_network},
        {"a name not found", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, true, Kind::not_found},
        {"no name server to ask", G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, true, Kind::no_network},
        {"the network unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, true, Kind::no_network},
        {"the host unreachable, no network", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, false, Kind::no_network},
        {"the host unreachable", G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, true, Kind::no_answer},
        {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, Kind::no_answer},
        {"refused, no network", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, false, Kind::no_answer},
        {"closed midway", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, true, Kind::no_answer},
        {"a certificate refused", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true, Kind::bad_answer},
        {"not HTTP", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, true, Kind::bad_answer},
        {"a body not decoded", SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_ENCODING, true, Kind::bad_answer},
        {"something else", G_FILE_ERROR, G_FILE_ERROR_NOSPC, true, Kind::failed},
    };
    for (const auto& c : cases) {
        // Words that would mislead a reader of the text.
        GError* error = g_error_new_literal(c.domain, c.code, "Name or service not known: timed out");
        EXPECT_EQ(network_failure_kind(error, c.network_available), c.kind) << c.name;
        g_error_free(error);
    }
}

}  // namespace
}  // namespace tarvelo::platform::gtk
