#pragma once

#include "engine/net/Forward.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine::net {

enum class HttpMethod { Get, Post };

// Where the answer body goes: into HttpResponse::text, or into a file that appears under its
// name only once the whole answer has arrived with a success status.
enum class HttpResultKind { Memory, File };

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent in this order. Names must be HTTP tokens and values free of line breaks, or the
    // request is refused unsent. "Authorization" never follows a redirect to another origin.
    std::vector<HttpHeader> headers;
    // POST only: sent byte for byte, never form-encoded. Ignored for GET.
    std::string body;
    // POST only: sent as Content-Type when not empty; a POST without one sends no Content-Type,
    // and a GET never sends one.
    std::string contentType;
    HttpResultKind resultKind = HttpResultKind::Memory;
    // For HttpResultKind::File: the target; its folder must exist. Written to a temporary file
    // beside it and renamed into place on success; on failure nothing is left under this name.
    std::filesystem::path filePath;
    // For HttpResultKind::File: the bytes written also end up in HttpResponse::text once the
    // file is in place, so a caller that uses the file at once need not read it back.
    bool keepFileBytes = false;
    // The most body bytes an answer held in memory may bring (a Memory answer, or the bytes that
    // keepFileBytes keeps); 0 takes the client's HttpSettings::maxMemoryAnswerBytes. More ends
    // the request there, a DataProcessingError "Answer larger than allowed": a server cannot
    // make the headset hold an endless answer.
    std::uint64_t maxAnswerBytes = 0;
    // The same for a partial answer (206), when smaller: the length of the range asked for.
    std::uint64_t maxPartialAnswerBytes = 0;
    // For HttpResultKind::Memory: the body of a successful (2xx) answer goes here as it arrives,
    // within the same limits, instead of into HttpResponse::text, so it can be read before the
    // answer ends. The stream ends when the operation does: complete only on success. Any other
    // answer's body is the response's text as usual.
    // For HttpResultKind::File: what is written to the file goes here too, within the same
    // limits, and the stream ends complete as soon as the whole body is written, while the file
    // is still being synced and renamed, so its reader need not wait for the disk; the operation
    // still says whether the file is in place. Broken off when the body is.
    std::shared_ptr<HttpBodyStream> bodyStream;

    static HttpRequest Get(std::string url);
    static HttpRequest Post(std::string url, std::string body, std::string contentType);
    static HttpRequest Download(std::string url, std::filesystem::path filePath);
};

}  // namespace engine::net
