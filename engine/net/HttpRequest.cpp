/*
 * Builds requests by filling in only the fields each kind needs and leaving the rest at their
 * defaults, so Get and Download both rely on GET being the default method and Get on Memory being
 * the default result kind.
 */
#include "engine/net/HttpRequest.h"

namespace engine::net {

HttpRequest HttpRequest::Get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::Post(std::string url, std::string body, std::string contentType) {
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = std::move(url);
    request.body = std::move(body);
    request.contentType = std::move(contentType);
    return request;
}

HttpRequest HttpRequest::Download(std::string url, std::filesystem::path filePath) {
    HttpRequest request;
    request.url = std::move(url);
    request.resultKind = HttpResultKind::File;
    request.filePath = std::move(filePath);
    return request;
}

}  // namespace engine::net
