/*
 * Lets GIO read a random-access body as a sequential stream. body_stream_new creates the object,
 * GObject's init gives it an empty state, and the source is then put in. Each read continues at
 * the shared offset, and finalize drops the stream's share of the source.
 */
#include "platform/gtk/body_stream.hpp"

#include <algorithm>

namespace {

struct BodyStreamState {
    std::shared_ptr<const tarvelo::platform::BodySource> source;
    std::uint64_t offset = 0;
};

struct TarveloBodyStream {
    GInputStream parent;
    // Held by pointer because GObject allocates the instance as raw memory and runs no C++
    // constructors or destructors.
    BodyStreamState* state;
};

struct TarveloBodyStreamClass {
    GInputStreamClass parent_class;
};

G_DEFINE_TYPE(TarveloBodyStream, tarvelo_body_stream, G_TYPE_INPUT_STREAM)

// GIO allows one operation at a time on a stream, so `offset` needs no lock.
gssize body_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
    BodyStreamState& state = *reinterpret_cast<TarveloBodyStream*>(stream)->state;
    const std::uint64_t size = state.source->size();
    if (state.offset >= size || count == 0) return 0;
    // With 100 bytes in all, offset 90 and count 64, this asks for 10.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - state.offset));
    const std::ptrdiff_t got = state.source->read_at(state.offset, static_cast<char*>(buffer), wanted);
    // Bytes remain here, so even 0 is an error; returning it would look like a normal end of
    // stream.
    if (got <= 0) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the file could not be read to its end");
        return -1;
    }
    // A short read is fine: the next call starts after the bytes delivered.
    state.offset += static_cast<std::uint64_t>(got);
    return got;
}

void body_stream_finalize(GObject* object) {
    delete reinterpret_cast<TarveloBodyStream*>(object)->state;
    G_OBJECT_CLASS(tarvelo_body_stream_parent_class)->finalize(object);
}

void tarvelo_body_stream_class_init(TarveloBodyStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = body_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = body_stream_read;
}

void tarvelo_body_stream_init(TarveloBodyStream* self) { self->state = new BodyStreamState(); }

}  // namespace

namespace tarvelo::platform::gtk {

GInputStream* body_stream_new(std::shared_ptr<const BodySource> source) {
    auto* stream = static_cast<TarveloBodyStream*>(g_object_new(tarvelo_body_stream_get_type(), nullptr));
    stream->state->source = std::move(source);
    return G_INPUT_STREAM(stream);
}

}  // namespace tarvelo::platform::gtk
