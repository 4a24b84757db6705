#include "src/signin/connection/Communications.h"

#include "src/signin/connection/StudioAddress.h"

#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"

engine::Routine<Communications::Request> Communications::APIRequest(std::string endpoint,
                                                                    RequestType requestType,
                                                                    std::string jsonBody,
                                                                    std::string queryParameters,
                                                                    std::string contentType) {
    (void)queryParameters;
    auto base = StudioAddress::BaseUrl(Connection::env);
    if (!base) {
        Request refused;
        refused.result = engine::Failure("Invalid URI: the environment domain is not a host name");
        co_return refused;
    }
    std::string address = *base + endpoint;

    engine::net::HttpRequest request =
        requestType == RequestType::Get
            ? engine::net::HttpRequest::Get(address)
            : engine::net::HttpRequest::Post(address, std::move(jsonBody), std::move(contentType));
    engine::net::HttpOperation operation = engine::net::HttpClient::Shared().Send(request);
    co_await operation;

    const engine::net::HttpResponse& response = operation.Response();
    Request result;
    result.www = std::move(request);
    result.outcome = response.outcome;
    result.status = response.status;
    result.text = response.text;
    if (response.Succeeded()) {
        auto bytes = response.Bytes();
        result.data.assign(bytes.begin(), bytes.end());
    } else {
        result.result = engine::Failure(response.error);
    }
    co_return result;
}
