/*
 * Lets a decoder read an HTTP body while it downloads, by passing each call to the shared stream
 * and turning its read outcomes into a Result.
 */
#include "engine/av/StreamedByteSource.h"

#include "engine/net/HttpBodyStream.h"

namespace engine::av {

StreamedByteSource::StreamedByteSource(std::shared_ptr<net::HttpBodyStream> stream)
    : stream(std::move(stream)) {}

Result<std::size_t> StreamedByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    std::size_t copied = 0;
    switch (stream->ReadAt(offset, into, copied)) {
        case net::HttpBodyStream::Read::Bytes:
            return copied;
        // The end is a successful read of zero bytes, which keeps it distinct from a broken
        // download.
        case net::HttpBodyStream::Read::End:
            return std::size_t{0};
        case net::HttpBodyStream::Read::Broken:
            break;
    }
    return Failure("The download did not complete.");
}

std::optional<std::uint64_t> StreamedByteSource::Size() {
    return stream->Size();
}

bool StreamedByteSource::Aborted() const {
    return stream->Aborted();
}

void StreamedByteSource::Abort() {
    stream->Abort();
}

}  // namespace engine::av
