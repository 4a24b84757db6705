#pragma once

#include "engine/av/ByteSource.h"
#include "engine/net/Forward.h"

#include <memory>

namespace engine::av {

// The body of an answer as it downloads (net::HttpBodyStream): a read past what has arrived
// waits for it. Read in order (not seekable), so a decoder starts before the download ends.
class StreamedByteSource final : public ByteSource {
public:
    explicit StreamedByteSource(std::shared_ptr<net::HttpBodyStream> stream);

    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
    std::optional<std::uint64_t> Size() override;
    bool Aborted() const override;
    void Abort() override;
    bool Seekable() const override { return false; }

private:
    std::shared_ptr<net::HttpBodyStream> stream;
};

}  // namespace engine::av
