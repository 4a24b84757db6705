#include "tests/engine/platform/CredentialStoreContract.h"

#include "engine/core/Log.h"

#include <unistd.h>

#include <cstdlib>

namespace engine::platform::test {

bool KeyringRequired() {
    const char* flag = std::getenv("ORVEL_WITH_KEYRING");
    return flag != nullptr && std::string{flag} == "1";
}

void CredentialStoreContract::SetUp() {
    auto made = GetParam().make();
    if (!made) {
        if (KeyringRequired())
            FAIL() << GetParam().name << " is not reachable: " << made.ErrorText();
        GTEST_SKIP() << GetParam().name << " is not reachable: " << made.ErrorText();
    }
    store = std::move(made).Value();
}

void CredentialStoreContract::TearDown() {
    if (!store) return;
    // What a test left behind goes; a key it never stored removes nothing.
    for (const char* name : {"token", "other", "tok", "tokens"}) (void)store->Remove(Key(name));
}

std::string CredentialStoreContract::Key(const std::string& name) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string{info->name()} + "." + std::to_string(::getpid()) + "." + name;
}

namespace {

TEST_P(CredentialStoreContract, RoundTripsSecretsOfEveryShape) {
    const std::vector<std::string> secrets = {
        "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl",
        "",
        "pässwörd 秘密 🔑",
        "{\"refresh\":\"a\\\"b\"}\nsecond line\t",
        std::string(8192, 'r'),
    };
    for (const std::string& secret : secrets) {
        SCOPED_TRACE(secret.substr(0, 40));
        ASSERT_TRUE(store->Store(Key("token"), secret));
        EXPECT_EQ(store->Lookup(Key("token")), secret);
    }
}

TEST_P(CredentialStoreContract, StoringAgainReplacesAndKeysStayApart) {
    ASSERT_TRUE(store->Store(Key("token"), "first"));
    ASSERT_TRUE(store->Store(Key("tokens"), "longer key"));
    ASSERT_TRUE(store->Store(Key("token"), "second"));
    EXPECT_EQ(store->Lookup(Key("token")), "second");
    EXPECT_EQ(store->Lookup(Key("tokens")), "longer key");
    EXPECT_EQ(store->Lookup(Key("tok")), std::nullopt);
}

TEST_P(CredentialStoreContract, RemoveForgetsOnlyItsKeyAndMayRepeat) {
    ASSERT_TRUE(store->Store(Key("token"), "secret"));
    ASSERT_TRUE(store->Store(Key("other"), "kept"));
    EXPECT_TRUE(store->Remove(Key("token")));
    EXPECT_EQ(store->Lookup(Key("token")), std::nullopt);
    EXPECT_TRUE(store->Remove(Key("token")));
    EXPECT_TRUE(store->Remove(Key("never stored")));
    EXPECT_EQ(store->Lookup(Key("other")), "kept");
}

TEST_P(CredentialStoreContract, RefusesANulCharacterAndKeepsTheEarlierSecret) {
    ASSERT_TRUE(store->Store(Key("token"), "earlier"));
    Status status = store->Store(Key("token"), std::string{"abc\0def", 7});
    EXPECT_FALSE(status);
    EXPECT_EQ(status.ErrorText().find("abc"), std::string::npos);
    EXPECT_EQ(store->Lookup(Key("token")), "earlier");
}

TEST_P(CredentialStoreContract, NeverLogsASecret) {
    const std::string secret = "s3cr3t-refresh-token-value";
    LogCapture capture;
    ASSERT_TRUE(store->Store(Key("token"), secret));
    EXPECT_EQ(store->Lookup(Key("token")), secret);
    EXPECT_FALSE(store->Store(Key("token"), secret + std::string(1, '\0')));
    EXPECT_TRUE(store->Remove(Key("token")));
    EXPECT_EQ(capture.Text().find(secret), std::string::npos) << capture.Text();
}

}  // namespace
}  // namespace engine::platform::test
