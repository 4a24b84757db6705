/*
 * Opens a media container with FFmpeg, feeding it bytes from a ByteSource through callbacks.
 * FFmpeg calls Read and Seek, which share `position`, and polls Interrupted to give up once the
 * source is aborted. A failed read leaves its text in `readError`, which Open adds to its own
 * failure. The destructor also cleans up after an Open that stops halfway.
 */
#include "engine/av/FormatInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace engine::av {
namespace {

constexpr int IO_BUFFER_BYTES = 64 * 1024;

}  // namespace

Result<std::unique_ptr<FormatInput>> FormatInput::Open(std::shared_ptr<ByteSource> source,
                                                       const char* formatName) {
    std::unique_ptr<FormatInput> input(new FormatInput());
    input->source = std::move(source);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(IO_BUFFER_BYTES));
    if (buffer == nullptr) return Failure("Out of memory for the media reader.");
    // FFmpeg keeps this raw pointer for its callbacks; the object is on the heap, so moving the
    // unique_ptr out does not change its address.
    input->io = avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, input.get(), &FormatInput::Read,
                                   nullptr, &FormatInput::Seek);
    if (input->io == nullptr) {
        // Without an I/O context the destructor has no way to reach the buffer, so it is freed
        // here.
        av_free(buffer);
        return Failure("Out of memory for the media reader.");
    }
    if (!input->source->Seekable()) input->io->seekable = 0;
    input->format = avformat_alloc_context();
    if (input->format == nullptr) return Failure("Out of memory for the media reader.");
    input->format->pb = input->io;
    input->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    input->format->interrupt_callback = {&FormatInput::Interrupted, input.get()};
    // An unknown name also gives null, and the bytes then decide.
    const AVInputFormat* forced = formatName ? av_find_input_format(formatName) : nullptr;
    if (avformat_open_input(&input->format, nullptr, forced, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        input->format = nullptr;
        if (input->source->Aborted()) return Failure("Reading was stopped.");
        if (!input->readError.empty())
            return Failure("The media file cannot be read: " + input->readError);
        return Failure("The media file cannot be read.");
    }
    if (avformat_find_stream_info(input->format, nullptr) < 0) {
        if (!input->readError.empty())
            return Failure("The media file's streams cannot be read: " + input->readError);
        return Failure("The media file's streams cannot be read.");
    }
    return input;
}

FormatInput::~FormatInput() {
    // The container goes first, as closing it may still use the I/O context, which custom I/O
    // leaves to us.
    if (format != nullptr) avformat_close_input(&format);
    if (io != nullptr) {
        // FFmpeg may have replaced the buffer given in Open, so the context's current one is
        // freed; avio_context_free leaves it alone.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

int FormatInput::Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* input = static_cast<FormatInput*>(opaque);
    if (input->source->Aborted()) return AVERROR_EXIT;
    Result<std::size_t> read =
        input->source->ReadAt(input->position, {buffer, static_cast<std::size_t>(size)});
    if (!read) {
        input->readError = read.ErrorText();
        return input->source->Aborted() ? AVERROR_EXIT : AVERROR(EIO);
    }
    // The source's 0 means the end, which FFmpeg expects as an error code.
    if (*read == 0) return AVERROR_EOF;
    input->position += *read;
    return static_cast<int>(*read);
}

std::int64_t FormatInput::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<FormatInput*>(opaque);
    std::optional<std::uint64_t> size = input->source->Size();
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            // A size query leaves `position` where it is.
            return size ? static_cast<std::int64_t>(*size) : -1;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += static_cast<std::int64_t>(input->position);
            break;
        case SEEK_END:
            if (!size) return -1;
            // With 1000 bytes, an offset of -128 gives 872.
            offset += static_cast<std::int64_t>(*size);
            break;
        default:
            return -1;
    }
    if (offset < 0) return -1;
    input->position = static_cast<std::uint64_t>(offset);
    return offset;
}

int FormatInput::Interrupted(void* opaque) {
    return static_cast<FormatInput*>(opaque)->source->Aborted() ? 1 : 0;
}

}  // namespace engine::av
