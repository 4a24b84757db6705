#pragma once

#include "engine/net/HttpRequest.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::net {

enum class HttpOutcome {
    Success,              // an answer with a final status below 400
    ConnectionError,      // no usable answer: refused address, name resolution, connect, TLS, abort
    ProtocolError,        // an answer with status 400 or above; its body is kept in text
    DataProcessingError,  // an answer arrived but could not be stored or decoded
};

// The client's error texts. They appear in log lines and are stable.
namespace http_error {
inline constexpr std::string_view UNSAFE_ADDRESS = "Unsafe address refused";  // nothing was sent
inline constexpr std::string_view INVALID_ADDRESS = "Invalid address";        // nothing was sent
inline constexpr std::string_view INVALID_HEADER = "Invalid request header";  // nothing was sent
inline constexpr std::string_view CANNOT_RESOLVE_HOST = "Cannot resolve destination host";
inline constexpr std::string_view CANNOT_CONNECT = "Cannot connect to destination host";
inline constexpr std::string_view SSL_FAILURE = "Unable to complete SSL connection";
inline constexpr std::string_view TIMEOUT = "Request timeout";
inline constexpr std::string_view ABORTED = "Request aborted";
inline constexpr std::string_view SEND_FAILURE = "Failed to send data";
inline constexpr std::string_view RECEIVE_FAILURE = "Failed to receive data";
inline constexpr std::string_view REDIRECT_LIMIT = "Redirect limit exceeded";
// A POST redirected (307, 308) to another origin, which would have received its body again.
inline constexpr std::string_view REDIRECT_REFUSED = "Redirect to another origin refused";
inline constexpr std::string_view UNKNOWN = "Unknown Error";
// DataProcessingError texts.
inline constexpr std::string_view WRITE_FAILURE = "Failed to write data";
inline constexpr std::string_view DATA_PROCESSING = "Data Processing Error";
// An answer kept in memory that brought more than its request's limit; it was cut off there.
inline constexpr std::string_view ANSWER_TOO_LARGE = "Answer larger than allowed";
}  // namespace http_error

struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::ConnectionError;
    // The final HTTP status; 0 when no answer arrived.
    long status = 0;
    // Empty on success; "HTTP/1.1 404 Not Found" style for a ProtocolError (the server's reason
    // phrase, or the standard one when it sent none); one of http_error otherwise.
    std::string error;
    // The answer body, on success and on a ProtocolError (may be empty). Stays empty when a
    // successful answer went to a file, unless the request asked to keep the file's bytes.
    std::string text;
    // The final answer's headers in arrival order.
    std::vector<HttpHeader> headers;
    // The address of the final answer after redirects. May be signed: never log it.
    std::string finalUrl;
    // For HttpResultKind::File: the target, set once the file is in place.
    std::filesystem::path filePath;
    // False when the request was refused for its form before anything was sent (an address or
    // header that failed its check, or no address at all). A host that the host table alone
    // could not find counts as sent, as any host that does not resolve.
    bool sent = false;

    bool Succeeded() const { return outcome == HttpOutcome::Success; }
    bool IsHttpError() const { return outcome == HttpOutcome::ProtocolError; }
    // Connection and data-processing errors: no usable answer arrived.
    bool IsTransportError() const {
        return outcome == HttpOutcome::ConnectionError ||
               outcome == HttpOutcome::DataProcessingError;
    }
    // The answer to a request that could not be formed: nothing was sent.
    static HttpResponse NotSent(std::string_view error = http_error::INVALID_ADDRESS);
    // The body as bytes (a view of text).
    std::span<const std::uint8_t> Bytes() const;
    // The first header with this name, compared ignoring ASCII case.
    std::optional<std::string> Header(std::string_view name) const;
};

// "HTTP/1.1 <status> <reason>" with the standard reason phrase for `status`.
std::string HttpStatusText(long status, std::string_view reasonPhrase = {});

}  // namespace engine::net
