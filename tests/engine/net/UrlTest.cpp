#include "engine/net/Url.h"
#include "engine/net/UrlBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace engine::net {
namespace {

std::string Label(std::size_t length) {
    return std::string(length, 'a');
}

// A host of exactly `length` characters made of 63-character labels and a shorter last one.
std::string HostOfLength(std::size_t length) {
    std::string host;
    while (host.size() + 64 < length) {
        host += Label(63) + ".";
    }
    host += Label(length - host.size());
    return host;
}

TEST(UrlTest, HostNameRules) {
    struct Case {
        std::string host;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"acme.test", true},
        {"studio.acme.test", true},
        {"a", true},
        {"x-1.EXAMPLE.com", true},
        {"127.0.0.1", true},
        {"0a.b9", true},
        {Label(63) + ".test", true},
        {Label(64) + ".test", false},
        {HostOfLength(253), true},
        {HostOfLength(254), false},
        {"", false},
        {".acme.test", false},
        {"acme.test.", false},
        {"acme..test", false},
        {"-acme.test", false},
        {"acme-.test", false},
        {"ac_me.test", false},
        {"acme.test@evil.com", false},
        {"acme.test/evil", false},
        {"acme.test:443", false},
        {"acme.test?x", false},
        {"acme.test#x", false},
        {"acme%2etest", false},
        {"acme test", false},
        {"acme.test\n", false},
        {std::string("acme\0.test", 10), false},
        {"acme\\test", false},
        {"b\xC3\xBC"
         "cher.test",
         false},
    };
    ASSERT_EQ(HostOfLength(253).size(), 253u);
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidHostName(c.host), c.valid) << "host: " << c.host;
    }
}

TEST(UrlTest, PercentEncodingKeepsOnlyUnreserved) {
    struct Case {
        std::string input;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"12345", "12345"},
        {"a b", "a%20b"},
        {"a/b?c#d&e=f+g%h", "a%2Fb%3Fc%23d%26e%3Df%2Bg%25h"},
        {"..", ".."},
        {"\xC3\xBC", "%C3%BC"},
        {std::string("\0\xff", 2), "%00%FF"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentEncode(c.input), c.encoded) << "input: " << c.input;
    }
}

TEST(UrlTest, PathSegmentsRefuseDotSegmentsAndEmpty) {
    EXPECT_EQ(EncodePathSegment(""), std::nullopt);
    EXPECT_EQ(EncodePathSegment("."), std::nullopt);
    EXPECT_EQ(EncodePathSegment(".."), std::nullopt);
    EXPECT_EQ(EncodePathSegment("..."), "...");
    EXPECT_EQ(EncodePathSegment("4711"), "4711");
    EXPECT_EQ(EncodePathSegment("../etc"), "..%2Fetc");
}

TEST(UrlTest, ServiceBaseUrlOnlyForHostNames) {
    EXPECT_EQ(ServiceBaseUrl("studio", "acme.test"), "https://studio.acme.test");
    EXPECT_EQ(ServiceBaseUrl("studio", "evil.com/x"), std::nullopt);
    EXPECT_EQ(ServiceBaseUrl("studio", "evil.com@acme.test"), std::nullopt);
    EXPECT_EQ(ServiceBaseUrl("studio", ""), std::nullopt);
    EXPECT_EQ(ServiceBaseUrl("", "acme.test"), std::nullopt);
    EXPECT_EQ(ServiceBaseUrl("studio", "acme.test:8443"), std::nullopt);
}

TEST(UrlTest, BuilderEncodesPartsAndRefusesBadOnes) {
    struct Case {
        std::optional<std::string> built;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {UrlBuilder::Https("hub.acme.test").Path("/api/v1/listings").Segment("42").Build(),
         "https://hub.acme.test/api/v1/listings/42"},
        {UrlBuilder::Https("hub.acme.test")
             .Path("files")
             .Segment("a b/c")
             .Query("expires", "3600")
             .Build(),
         "https://hub.acme.test/files/a%20b%2Fc?expires=3600"},
        {UrlBuilder::Https("hub.acme.test")
             .Path("/token?grant_type=authorization_code")
             .Query("x", "&")
             .Build(),
         "https://hub.acme.test/token?grant_type=authorization_code&x=%26"},
        {UrlBuilder::Https("hub.acme.test").Query("q", "a=b").Query("p", "1").Build(),
         "https://hub.acme.test?q=a%3Db&p=1"},
        {UrlBuilder::Https("hub.acme.test").Path("/files").Segment("..").Build(), std::nullopt},
        {UrlBuilder::Https("hub.acme.test").Segment("").Build(), std::nullopt},
        {UrlBuilder::Https("evil.com/x").Path("/a").Build(), std::nullopt},
        {UrlBuilder::Https("hub.acme.test").Query("q", "1").Segment("late").Build(), std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].built, cases[i].expected) << "case " << i;
    }
}

TEST(UrlTest, ParsesOnlyPlainAbsoluteHttpAddresses) {
    struct Case {
        std::string url;
        std::optional<std::string> host;
        int port;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"https://Studio.ACME.test/a/b?c=d#frag", "studio.acme.test", 443, "/a/b?c=d"},
        {"HTTPS://acme.test", "acme.test", 443, "/"},
        {"https://acme.test?x=1", "acme.test", 443, "/?x=1"},
        {"http://127.0.0.1:8080/x", "127.0.0.1", 8080, "/x"},
        {"https://[::1]:8443/", "::1", 8443, "/"},
        {"https://good.test#@evil.com/", "good.test", 443, "/"},
        {"https://user:pass@acme.test/", std::nullopt, 0, ""},
        {"https://evil.com\\@acme.test/", std::nullopt, 0, ""},
        {"https://acme.test:0/", std::nullopt, 0, ""},
        {"https://acme.test:65536/", std::nullopt, 0, ""},
        {"https://acme.test:/", std::nullopt, 0, ""},
        {"https://acme.test:8x/", std::nullopt, 0, ""},
        {"https://acme.test/a b", std::nullopt, 0, ""},
        {"https://[fe80::1%25eth0]/", std::nullopt, 0, ""},
        {"https:///path", std::nullopt, 0, ""},
        {"file:///etc/passwd", std::nullopt, 0, ""},
        {"ftp://acme.test/", std::nullopt, 0, ""},
        {"//acme.test/", std::nullopt, 0, ""},
        {"acme.test/a", std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        std::optional<HttpUrl> parsed = ParseHttpUrl(c.url);
        EXPECT_EQ(HostOf(c.url), c.host) << "url: " << c.url;
        ASSERT_EQ(parsed.has_value(), c.host.has_value()) << "url: " << c.url;
        if (parsed) {
            EXPECT_EQ(parsed->port, c.port) << "url: " << c.url;
            EXPECT_EQ(parsed->target, c.target) << "url: " << c.url;
        }
    }
    EXPECT_EQ(ParseHttpUrl("https://Acme.Test:8443/x?y#z")->ToString(),
              "https://acme.test:8443/x?y");
    EXPECT_EQ(ParseHttpUrl("https://[::1]/")->ToString(), "https://[::1]/");
}

TEST(UrlTest, LoopbackHosts) {
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.255.0.9", "::1"}) {
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    }
    for (const char* host : {"128.0.0.1", "127.0.0", "127.0.0.1.evil.com", "localhost.evil.com",
                             "10.0.0.1", "::2", "acme.test"}) {
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
    }
}

}  // namespace
}  // namespace engine::net
