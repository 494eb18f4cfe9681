#include "platform/gtk/soup_http_client.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/system_io.hpp"

namespace tarvelo::platform::gtk {

namespace {

constexpr gsize kChunk = 1 << 16;
constexpr guint kTimeoutSeconds = 30;

// One request from send to its last chunk. The sink takes each chunk and answers an error text
// to stop; `finish` runs exactly once.
struct Transfer {
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
    GCancellable* cancellable = nullptr;
    std::uint64_t limit = 0;
    std::uint64_t received = 0;
    std::function<void(std::optional<std::uint64_t>)> started;
    std::function<std::string(GBytes*)> sink;
    std::function<void(Expected<void, std::string>)> finish;
};

std::string error_text(GError* error) {
    std::string text = error ? error->message : "неизвестная ошибка";
    if (error) g_error_free(error);
    return text;
}

void read_next(Transfer* transfer);

void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) {
        transfer->finish(unexpected(error_text(error)));
        delete transfer;
        return;
    }
    const gsize size = g_bytes_get_size(bytes);
    if (size == 0) {
        g_bytes_unref(bytes);
        transfer->finish({});
        delete transfer;
        return;
    }
    transfer->received += size;
    std::string refusal = transfer->received > transfer->limit ? "ответ слишком большой" : transfer->sink(bytes);
    g_bytes_unref(bytes);
    if (!refusal.empty()) {
        transfer->finish(unexpected(std::move(refusal)));
        delete transfer;
        return;
    }
    read_next(transfer);
}

void read_next(Transfer* transfer) {
    g_input_stream_read_bytes_async(transfer->body.get(), kChunk, G_PRIORITY_DEFAULT, transfer->cancellable, on_chunk,
                                    transfer);
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    GError* error = nullptr;
    transfer->body.reset(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    if (!transfer->body) {
        transfer->finish(unexpected(error_text(error)));
        delete transfer;
        return;
    }
    const guint status = soup_message_get_status(transfer->message.get());
    if (status < 200 || status >= 300) {
        transfer->finish(unexpected("сервер ответил " + std::to_string(status)));
        delete transfer;
        return;
    }
    const goffset length = soup_message_headers_get_content_length(soup_message_get_response_headers(transfer->message.get()));
    if (length > 0 && static_cast<std::uint64_t>(length) > transfer->limit) {
        transfer->finish(unexpected(std::string("ответ слишком большой")));
        delete transfer;
        return;
    }
    if (transfer->started) transfer->started(length > 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    read_next(transfer);
}

void start(SoupSession* session, GCancellable* cancellable, const std::string& url, Transfer* transfer) {
    transfer->message.reset(soup_message_new("GET", url.c_str()));
    if (!transfer->message) {
        transfer->finish(unexpected("неверный адрес: " + url));
        delete transfer;
        return;
    }
    // An address is checked before it is asked; a redirect would answer from one never checked.
    soup_message_add_flags(transfer->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    transfer->cancellable = cancellable;
    soup_session_send_async(session, transfer->message.get(), G_PRIORITY_DEFAULT, cancellable, on_sent, transfer);
}

}  // namespace

SoupHttpClient::SoupHttpClient()
    : session_(soup_session_new_with_options("timeout", kTimeoutSeconds, "idle-timeout", kTimeoutSeconds, nullptr)),
      cancellable_(g_cancellable_new()) {}

SoupHttpClient::~SoupHttpClient() { g_cancellable_cancel(cancellable_.get()); }

void SoupHttpClient::fetch_text(const std::string& url, std::uint64_t limit,
                                std::function<void(Expected<std::string, std::string>)> done) {
    auto text = std::make_shared<std::string>();
    auto* transfer = new Transfer;
    transfer->limit = limit;
    transfer->sink = [text](GBytes* bytes) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        text->append(data, size);
        return std::string();
    };
    transfer->finish = [text, done = std::move(done)](Expected<void, std::string> outcome) {
        if (!outcome) return done(unexpected(outcome.error()));
        done(std::move(*text));
    };
    start(session_.get(), cancellable_.get(), url, transfer);
}

void SoupHttpClient::download(const std::string& url, const std::filesystem::path& target, std::uint64_t limit,
                              Progress progress, std::function<void(Expected<void, std::string>)> done) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return done(unexpected("не удалось создать файл: " + system_error_text(errno)));
    auto* transfer = new Transfer;
    transfer->limit = limit;
    transfer->started = std::move(progress.started);
    transfer->sink = [fd, received = std::move(progress.received)](GBytes* bytes) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        for (gsize done = 0; done < size;) {
            const ssize_t wrote = ::write(fd, data + done, size - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) return "не удалось записать файл: " + system_error_text(errno);
            done += static_cast<gsize>(wrote);
        }
        received(size);
        return std::string();
    };
    transfer->finish = [fd, target, done = std::move(done)](Expected<void, std::string> outcome) {
        if (outcome && ::fsync(fd) != 0) outcome = unexpected("не удалось записать файл: " + system_error_text(errno));
        ::close(fd);
        if (!outcome) ::unlink(target.c_str());
        done(std::move(outcome));
    };
    start(session_.get(), cancellable_.get(), url, transfer);
}

}  // namespace tarvelo::platform::gtk
