#pragma once

#include "engine/av/ByteSource.h"
#include "engine/net/Forward.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine::av {

// Reads an https resource piece by piece with range requests through the engine's client, so
// its CA, host rules and address checks hold, and nothing of it touches the disk. One piece is
// kept in memory while the next one is already asked for, so reading in order rarely waits.
// Abort() (from any thread) stops the requests in flight at once.
class HttpRangeReader final : public ByteSource {
public:
    static constexpr std::size_t PIECE_BYTES = 512 * 1024;

    HttpRangeReader(net::HttpClient& client, std::string url);
    ~HttpRangeReader() override;

    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
    std::optional<std::uint64_t> Size() override;
    bool Aborted() const override { return aborted; }

    void Abort() override;
    // How many range requests were sent; for tests and benchmarks.
    int RequestCount() const { return requests; }

private:
    Status Fetch(std::uint64_t offset);
    // Sends the range request for the piece at `offset`.
    std::shared_ptr<net::HttpOperation> Ask(std::uint64_t offset);

    net::HttpClient& client;
    std::string url;
    std::atomic<bool> aborted{false};
    std::atomic<int> requests{0};
    std::mutex operationMutex;
    std::shared_ptr<net::HttpOperation> inFlight;
    std::shared_ptr<net::HttpOperation> ahead;
    std::uint64_t aheadOffset = 0;
    std::optional<std::uint64_t> totalSize;
    std::uint64_t pieceOffset = 0;
    // The answer's body itself, moved out of it.
    std::string piece;
};

}  // namespace engine::av
