#pragma once

#include "engine/av/ByteSource.h"
#include "engine/core/Result.h"

#include <memory>
#include <string>

struct AVFormatContext;
struct AVIOContext;

namespace engine::av {

// An opened media container read through our own I/O from a ByteSource, so FFmpeg never opens
// an address or a file itself. For engine/av's own decoders only.
class FormatInput {
public:
    // Opens and probes the container; `formatName` ("mp3", "wav") forces a demuxer, none lets
    // the bytes decide.
    static Result<std::unique_ptr<FormatInput>> Open(std::shared_ptr<ByteSource> source,
                                                     const char* formatName = nullptr);
    ~FormatInput();
    FormatInput(const FormatInput&) = delete;
    FormatInput& operator=(const FormatInput&) = delete;

    AVFormatContext* Format() const { return format; }
    ByteSource& Source() const { return *source; }

private:
    FormatInput() = default;
    static int Read(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
    static int Interrupted(void* opaque);

    std::shared_ptr<ByteSource> source;
    std::uint64_t position = 0;
    // Why the source last failed a read; FFmpeg only learns that it failed.
    std::string readError;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
};

}  // namespace engine::av
