#include "engine/net/HttpOperation.h"
#include "engine/net/HttpResponse.h"

#include <gtest/gtest.h>

namespace engine::net {
namespace {

TEST(HttpResponseTest, StatusTextPrefersTheServersPhraseThenTheStandardOne) {
    EXPECT_EQ(HttpStatusText(404), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(HttpStatusText(500, ""), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(HttpStatusText(404, "Nope"), "HTTP/1.1 404 Nope");
    EXPECT_EQ(HttpStatusText(418, "I'm a teapot"), "HTTP/1.1 418 I'm a teapot");
    EXPECT_EQ(HttpStatusText(599), "HTTP/1.1 599 Unknown Error");
    // Control characters from a server never reach a log line.
    EXPECT_EQ(HttpStatusText(400, " Bad\x1b[31m Request \r"), "HTTP/1.1 400 Bad[31m Request");
}

TEST(HttpResponseTest, HeadersAreFoundIgnoringCaseAndBytesViewTheText) {
    HttpResponse response;
    response.headers = {{"Content-Type", "text/plain"}, {"X-Count", "1"}, {"x-count", "2"}};
    response.text = std::string("a\0\xff", 3);
    EXPECT_EQ(response.Header("content-type"), "text/plain");
    EXPECT_EQ(response.Header("X-COUNT"), "1");
    EXPECT_EQ(response.Header("Location"), std::nullopt);
    ASSERT_EQ(response.Bytes().size(), 3u);
    EXPECT_EQ(response.Bytes()[2], 0xFF);
}

TEST(HttpResponseTest, EmptyOperationReadsAsAborted) {
    HttpOperation operation;
    EXPECT_TRUE(operation.IsDone());
    EXPECT_EQ(operation.Response().error, http_error::ABORTED);
    HttpOperation moved = std::move(operation);
    EXPECT_TRUE(moved.IsDone());
    EXPECT_FALSE(moved.Response().Succeeded());
}

}  // namespace
}  // namespace engine::net
