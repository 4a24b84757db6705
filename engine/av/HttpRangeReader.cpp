#include "engine/av/HttpRangeReader.h"

#include "engine/net/HttpClient.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

namespace engine::av {
namespace {

// "bytes 0-99/1234" gives 1234; none for "*" or anything unreadable.
std::optional<std::uint64_t> TotalOfContentRange(const std::string& value) {
    std::size_t slash = value.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    std::uint64_t total = 0;
    const char* begin = value.data() + slash + 1;
    const char* end = value.data() + value.size();
    auto [last, error] = std::from_chars(begin, end, total);
    if (error != std::errc() || last != end) return std::nullopt;
    return total;
}

}  // namespace

HttpRangeReader::HttpRangeReader(net::HttpClient& client, std::string url)
    : client(client), url(std::move(url)) {}

HttpRangeReader::~HttpRangeReader() {
    Abort();
}

void HttpRangeReader::Abort() {
    aborted = true;
    std::lock_guard lock(operationMutex);
    if (inFlight) inFlight->Abort();
    if (ahead) ahead->Abort();
}

std::shared_ptr<net::HttpOperation> HttpRangeReader::Ask(std::uint64_t offset) {
    net::HttpRequest request = net::HttpRequest::Get(url);
    request.headers.push_back({"Range", "bytes=" + std::to_string(offset) + "-" +
                                            std::to_string(offset + PIECE_BYTES - 1)});
    // A piece is no more than the range asked for: a server that keeps sending ends it. One that
    // ignores ranges sends the whole file, within the client's limit for any answer in memory.
    request.maxPartialAnswerBytes = PIECE_BYTES;
    ++requests;
    return std::make_shared<net::HttpOperation>(client.Send(std::move(request)));
}

std::optional<std::uint64_t> HttpRangeReader::Size() {
    if (!totalSize && !aborted) {
        // The size comes with the first piece.
        if (!Fetch(0)) return std::nullopt;
    }
    return totalSize;
}

Result<std::size_t> HttpRangeReader::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (totalSize && offset >= *totalSize) return std::size_t{0};
    bool inPiece = offset >= pieceOffset && offset < pieceOffset + piece.size();
    if (!inPiece) ENGINE_TRY(Fetch(offset));
    if (offset < pieceOffset || offset >= pieceOffset + piece.size()) return std::size_t{0};
    std::size_t start = static_cast<std::size_t>(offset - pieceOffset);
    std::size_t count = std::min(into.size(), piece.size() - start);
    std::memcpy(into.data(), piece.data() + start, count);
    return count;
}

Status HttpRangeReader::Fetch(std::uint64_t offset) {
    if (aborted) return Failure("Reading was stopped.");
    std::shared_ptr<net::HttpOperation> operation;
    {
        std::lock_guard lock(operationMutex);
        // The piece asked for ahead is the one wanted when reading goes on in order; after a
        // jump it is dropped (and its request aborted).
        if (ahead && aheadOffset == offset) operation = std::move(ahead);
        ahead.reset();
    }
    if (!operation) operation = Ask(offset);
    {
        std::lock_guard lock(operationMutex);
        inFlight = operation;
    }
    // Abort() ends the wait at once, whatever the server does.
    while (!operation->Wait(std::chrono::milliseconds(100))) {
    }
    {
        std::lock_guard lock(operationMutex);
        inFlight.reset();
    }
    net::HttpResponse response = operation->TakeResponse();
    if (aborted) return Failure("Reading was stopped.");
    if (response.status == 416) {
        // Past the end: an empty piece there.
        piece.clear();
        pieceOffset = offset;
        return Ok();
    }
    if (!response.Succeeded()) return Failure("The stream failed: " + response.error);
    std::optional<std::string> range = response.Header("Content-Range");
    // Some servers cut the answer to the range but keep status 200; the header tells.
    if (response.status == 206 || range) {
        if (range) totalSize = TotalOfContentRange(*range);
        pieceOffset = offset;
    } else {
        // A server that ignores ranges sends the whole resource.
        totalSize = response.text.size();
        pieceOffset = 0;
    }
    piece = std::move(response.text);
    std::uint64_t next = pieceOffset + piece.size();
    if (!piece.empty() && (!totalSize || next < *totalSize) && !aborted) {
        std::shared_ptr<net::HttpOperation> following = Ask(next);
        std::lock_guard lock(operationMutex);
        ahead = std::move(following);
        aheadOffset = next;
        if (aborted) ahead->Abort();
    }
    return Ok();
}

}  // namespace engine::av
