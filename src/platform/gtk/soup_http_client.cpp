/*
 * Runs GET requests on the GLib main loop as a chain of asynchronous callbacks: start sends the
 * message, on_sent judges the status and announced length, then read_next and on_chunk take turns
 * until the body ends. A heap-allocated Transfer travels along as the callback data, and end
 * reports the outcome and deletes it, so nothing may touch it afterwards. Timers and callers stop
 * a transfer only by cancelling its Control; the pending operation then fails and its callback
 * ends the transfer. fetch_text gathers the chunks in a string, download writes them to a
 * descriptor.
 */
#include "platform/gtk/soup_http_client.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/system_io.hpp"
#include "platform/gtk/network_errors.hpp"

namespace tarvelo::platform::gtk {

namespace {

using Kind = DownloadError::Kind;

constexpr gsize kChunk = 1 << 16;
constexpr guint kTimeoutSeconds = 30;

// Picks the largest unit that divides the span evenly: 900000 ms gives 15 minutes, 90000 ms gives
// 90 seconds since it is no whole number of minutes, and 1500 ms stays in milliseconds.
std::string duration_text(std::chrono::milliseconds span) {
    const auto ms = span.count();
    if (ms % 60000 == 0) return std::to_string(ms / 60000) + " мин";
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " с";
    return std::to_string(ms) + " мс";
}

// What a cancellation means: the transfer's own limits set a reason before they cancel; a
// cancellation without one came from the caller (or the client's end).
struct Control {
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    std::optional<DownloadError> reason;

    void cancel(DownloadError why) {
        // The first reason wins, so a deadline that passes while a too-slow cancellation is under
        // way does not change the report. It is stored before the cancel because error_of reads it
        // once the operation fails.
        if (!reason) reason = std::move(why);
        g_cancellable_cancel(cancellable.get());
    }
};

// One request from send to its last chunk. The sink takes each chunk and answers an error text
// to stop; `finish` runs exactly once, after which the transfer is gone.
struct Transfer {
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
    std::shared_ptr<Control> control = std::make_shared<Control>();
    GCancellable* client_cancellable = nullptr;
    gulong client_link = 0;
    std::uint64_t limit = 0;
    std::uint64_t received = 0;
    // The value of `received` at the last passed floor check; the difference is what arrived in
    // the current window.
    std::uint64_t received_at_check = 0;
    TransferLimits limits;
    guint deadline_timer = 0;
    guint floor_timer = 0;
    std::function<void(std::optional<std::uint64_t>)> started;
    std::function<std::string(GBytes*)> sink;
    std::function<void(Expected<void, DownloadError>)> finish;
};

void end(Transfer* transfer, Expected<void, DownloadError> outcome) {
    // A zero id means the timer was never set or has already fired for the last time; removing
    // such a source would make GLib complain. This also lets start call end before any timer
    // exists.
    if (transfer->deadline_timer) g_source_remove(transfer->deadline_timer);
    if (transfer->floor_timer) g_source_remove(transfer->floor_timer);
    if (transfer->client_link) g_cancellable_disconnect(transfer->client_cancellable, transfer->client_link);
    transfer->finish(std::move(outcome));
    delete transfer;
}

// Takes ownership of `error` and frees it, so callers must not use it again. A null error still
// yields a failure with a text.
DownloadError error_of(Transfer* transfer, GError* error) {
    DownloadError failure;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        failure = transfer->control->reason.value_or(DownloadError{Kind::cancelled, "скачивание отменено"});
    } else if (error) {
        const bool network = g_network_monitor_get_network_available(g_network_monitor_get_default());
        failure = {network_failure_kind(error, network), error->message};
    } else {
        failure = {Kind::failed, "неизвестная ошибка"};
    }
    if (error) g_error_free(error);
    return failure;
}

DownloadError too_large() { return {Kind::too_large, "ответ слишком большой"}; }

void read_next(Transfer* transfer);

// `received` grows before the sink runs, so a chunk that crosses the limit is never delivered.
// With a limit of 100000, two full chunks of 65536 make 131072: the first is delivered, the second
// ends the transfer. A body of exactly the limit passes.
void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) return end(transfer, unexpected(error_of(transfer, error)));
    const gsize size = g_bytes_get_size(bytes);
    // GIO reports the end of the stream as an empty chunk, while an error gives a null one,
    // handled above.
    if (size == 0) {
        g_bytes_unref(bytes);
        return end(transfer, {});
    }
    transfer->received += size;
    if (transfer->received > transfer->limit) {
        g_bytes_unref(bytes);
        return end(transfer, unexpected(too_large()));
    }
    std::string refusal = transfer->sink(bytes);
    g_bytes_unref(bytes);
    if (!refusal.empty()) return end(transfer, unexpected(DownloadError{Kind::failed, std::move(refusal)}));
    read_next(transfer);
}

void read_next(Transfer* transfer) {
    g_input_stream_read_bytes_async(transfer->body.get(), kChunk, G_PRIORITY_DEFAULT,
                                    transfer->control->cancellable.get(), on_chunk, transfer);
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    GError* error = nullptr;
    transfer->body.reset(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    if (!transfer->body) return end(transfer, unexpected(error_of(transfer, error)));
    const guint status = soup_message_get_status(transfer->message.get());
    // Redirects are not followed, so a 3xx answer lands here too and counts as a bad answer.
    if (status < 200 || status >= 300) {
        return end(transfer, unexpected(DownloadError{Kind::bad_answer, "сервер ответил " + std::to_string(status)}));
    }
    const goffset length =
        soup_message_headers_get_content_length(soup_message_get_response_headers(transfer->message.get()));
    // libsoup gives 0 when no length was announced. Such a body is let through here with an
    // unknown total and is held to the limit chunk by chunk in on_chunk.
    if (length > 0 && static_cast<std::uint64_t>(length) > transfer->limit)
        return end(transfer, unexpected(too_large()));
    if (transfer->started) transfer->started(length > 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    read_next(transfer);
}

gboolean on_deadline(gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first to keep end from
    // removing it again. The transfer itself lives on until the cancelled operation calls back.
    transfer->deadline_timer = 0;
    transfer->control->cancel(
        {Kind::past_deadline, "скачивание не уложилось в " + duration_text(transfer->limits.deadline)});
    return G_SOURCE_REMOVE;
}

// Compares what arrived since the last check with the floor. With the default 16384 bytes, 20000
// in the first window pass and become the new base; a total of 30000 at the next check is only
// 10000 more, so the transfer is cancelled. The first window opens at the send, so waiting for the
// headers counts as well.
gboolean on_floor_check(gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    if (transfer->received - transfer->received_at_check >= transfer->limits.floor_bytes) {
        transfer->received_at_check = transfer->received;
        return G_SOURCE_CONTINUE;
    }
    transfer->floor_timer = 0;
    transfer->control->cancel({Kind::too_slow, "сервер передаёт данные слишком медленно (меньше " +
                                                   std::to_string(transfer->limits.floor_bytes) + " байт за " +
                                                   duration_text(transfer->limits.floor_window) + ")"});
    return G_SOURCE_REMOVE;
}

void cancel_linked(GCancellable*, gpointer child) { g_cancellable_cancel(G_CANCELLABLE(child)); }

// Takes over `transfer`. An address libsoup cannot parse ends it at once, so the caller's `done`
// may run before fetch_text or download has returned.
void start(SoupSession* session, GCancellable* client_cancellable, const DownloadRequest& request, Transfer* transfer) {
    transfer->limit = request.limit;
    transfer->limits = request.limits;
    transfer->message.reset(soup_message_new("GET", request.url.c_str()));
    if (!transfer->message)
        return end(transfer, unexpected(DownloadError{Kind::failed, "неверный адрес: " + request.url}));
    // An address is checked before it is asked; a redirect would answer from one never checked.
    soup_message_add_flags(transfer->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    if (!request.bearer_token.empty()) {
        soup_message_headers_replace(soup_message_get_request_headers(transfer->message.get()), "Authorization",
                                     ("Bearer " + request.bearer_token).c_str());
    }
    // The client's end cancels every transfer still running.
    GCancellable* own = transfer->control->cancellable.get();
    transfer->client_cancellable = client_cancellable;
    // The link runs one way: the client's end reaches this transfer, while cancelling this
    // transfer leaves the others alone. The link holds its own reference to the child cancellable
    // until it is disconnected.
    transfer->client_link =
        g_cancellable_connect(client_cancellable, G_CALLBACK(cancel_linked), g_object_ref(own), g_object_unref);
    transfer->deadline_timer =
        g_timeout_add(static_cast<guint>(request.limits.deadline.count()), on_deadline, transfer);
    transfer->floor_timer =
        g_timeout_add(static_cast<guint>(request.limits.floor_window.count()), on_floor_check, transfer);
    // The same cancellable goes to the send here and to each later read, so one cancel works in
    // whichever phase the transfer is.
    soup_session_send_async(session, transfer->message.get(), G_PRIORITY_DEFAULT, own, on_sent, transfer);
}

}  // namespace

SoupHttpClient::SoupHttpClient()
    : session_(soup_session_new_with_options("timeout", kTimeoutSeconds, "idle-timeout", kTimeoutSeconds, nullptr)),
      cancellable_(g_cancellable_new()) {}

SoupHttpClient::~SoupHttpClient() { g_cancellable_cancel(cancellable_.get()); }

void SoupHttpClient::fetch_text(const std::string& url, std::uint64_t limit,
                                std::function<void(Expected<std::string, DownloadError>)> done) {
    // Shared by the sink, which appends, and finish, which moves the text out. After a failure the
    // part gathered so far is dropped with them.
    auto text = std::make_shared<std::string>();
    auto* transfer = new Transfer;
    transfer->sink = [text](GBytes* bytes) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        text->append(data, size);
        return std::string();
    };
    transfer->finish = [text, done = std::move(done)](const Expected<void, DownloadError>& outcome) {
        if (!outcome) return done(unexpected(outcome.error()));
        done(std::move(*text));
    };
    // The request keeps the default TransferLimits, so a short text is also held to the deadline
    // and the floor.
    DownloadRequest request;
    request.url = url;
    request.limit = limit;
    start(session_.get(), cancellable_.get(), request, transfer);
}

HttpClient::Cancel SoupHttpClient::download(const DownloadRequest& request, int fd, Progress progress,
                                            std::function<void(Expected<void, DownloadError>)> done) {
    auto* transfer = new Transfer;
    // Weak, because the caller may keep the returned Cancel long after the transfer and its
    // Control are gone; the lock then fails and the call does nothing.
    std::weak_ptr<Control> control = transfer->control;
    transfer->started = std::move(progress.started);
    transfer->sink = [fd, received = std::move(progress.received)](GBytes* bytes) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // write may take less than it was given: if 40000 of 65536 bytes go in, the next round
        // writes the remaining 25536. A call interrupted by a signal is repeated with nothing
        // counted.
        for (gsize done = 0; done < size;) {
            const ssize_t wrote = ::write(fd, data + done, size - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) return "не удалось записать файл: " + system_error_text(errno);
            done += static_cast<gsize>(wrote);
        }
        // Reported only once the whole chunk is written, so progress never runs ahead of the file.
        if (received) received(size);
        return std::string();
    };
    // What arrived is flushed before the download counts as done: a full disk shows here, not later.
    transfer->finish = [fd, done = std::move(done)](Expected<void, DownloadError> outcome) {
        if (outcome && ::fsync(fd) != 0) {
            outcome = unexpected(DownloadError{Kind::failed, "не удалось записать файл: " + system_error_text(errno)});
        }
        done(std::move(outcome));
    };
    start(session_.get(), cancellable_.get(), request, transfer);
    return [control] {
        if (auto alive = control.lock()) alive->cancel({Kind::cancelled, "скачивание отменено"});
    };
}

}  // namespace tarvelo::platform::gtk
