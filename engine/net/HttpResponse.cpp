/*
 * Builds the response for requests that never left, gives read access to a response's body and
 * headers, and formats the status line used as error text. HttpStatusText first reduces the
 * server's phrase to clean text and turns to the built-in table only if nothing is left. The
 * functions keep no shared state.
 */
#include "engine/net/HttpResponse.h"

#include "engine/core/AsciiText.h"

namespace engine::net {

// Only the error is set; the defaults supply the rest: ConnectionError, status 0 and sent false.
// The result therefore counts as a transport error, not an HTTP error.
HttpResponse HttpResponse::NotSent(std::string_view error) {
    HttpResponse response;
    response.error = std::string(error);
    return response;
}

namespace {

// The views point at string literals, so they stay valid after the call. A status not listed, such
// as 418, gives "Unknown Error".
std::string_view StandardReasonPhrase(long status) {
    switch (status) {
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 421:
            return "Misdirected Request";
        case 422:
            return "Unprocessable Entity";
        case 423:
            return "Locked";
        case 424:
            return "Failed Dependency";
        case 425:
            return "Too Early";
        case 426:
            return "Upgrade Required";
        case 428:
            return "Precondition Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        case 506:
            return "Variant Also Negotiates";
        case 507:
            return "Insufficient Storage";
        case 508:
            return "Loop Detected";
        case 510:
            return "Not Extended";
        case 511:
            return "Network Authentication Required";
        default:
            return "Unknown Error";
    }
}

}  // namespace

// The span borrows text's storage without copying: changing, moving or destroying the response's
// text can leave it dangling.
std::span<const std::uint8_t> HttpResponse::Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Returns a copy, so the value outlives the response. With duplicate names the earliest in the
// list wins, and a header present with an empty value still differs from nullopt.
std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (const HttpHeader& header : headers) {
        if (EqualsIgnoringAsciiCase(header.name, name)) {
            return header.value;
        }
    }
    return std::nullopt;
}

std::string HttpStatusText(long status, std::string_view reasonPhrase) {
    // The phrase lands in log lines, so only printable ASCII of the server's phrase is kept.
    std::string phrase;
    for (char c : reasonPhrase) {
        // Bytes of 0x80 and above fail one of the two tests whether char is signed or not, so
        // UTF-8 phrases lose their non-ASCII letters.
        if (c >= 0x20 && c < 0x7F) {
            phrase += c;
        }
    }
    // Trimming comes after filtering because a dropped control character can expose a space: a
    // tab, a space and "Gone" become " Gone", then "Gone".
    while (!phrase.empty() && phrase.back() == ' ') {
        phrase.pop_back();
    }
    while (!phrase.empty() && phrase.front() == ' ') {
        phrase.erase(phrase.begin());
    }
    // A phrase of only spaces or dropped characters is empty by now, so 404 with such a phrase
    // gives "HTTP/1.1 404 Not Found".
    if (phrase.empty()) {
        phrase = StandardReasonPhrase(status);
    }
    return "HTTP/1.1 " + std::to_string(status) + " " + phrase;
}

}  // namespace engine::net
