/*
 * Names the networking types so that headers can refer to them without their definitions.
 */
#pragma once

namespace engine::net {

class HttpBodyStream;
class HttpClient;
class HttpOperation;
class UrlBuilder;
struct HttpHeader;
struct HttpRequest;
struct HttpResponse;
struct HttpSettings;
struct HttpUrl;
struct HttpOperationState;

}  // namespace engine::net
