#include "tools/room-service/Nkey.h"
#include "tools/room-service/NonceSignature.h"

#include <gtest/gtest.h>
#include <nats/nats.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace roomservice {
namespace {

// Every seed the platform hands out must be one the headset's client library signs with, and
// sign as the key the server knows by its public half.
TEST(NkeyTest, EveryGeneratedSeedSignsWithTheClientLibraryAsItsPublicKey) {
    for (int index = 0; index < 300; ++index) {
        std::optional<Nkey> key = Nkey::Generate(NkeyKind::User);
        ASSERT_TRUE(key);
        ASSERT_EQ(key->Seed().substr(0, 2), "SU");
        ASSERT_EQ(key->PublicKey().substr(0, 1), "U");
        unsigned char* signature = nullptr;
        int length = 0;
        ASSERT_EQ(nats_Sign(key->Seed().c_str(), "nonce", &signature, &length), NATS_OK)
            << key->PublicKey();
        const std::string ours = key->Sign("nonce");
        const bool same = ours.size() == std::size_t(length) &&
                          std::memcmp(ours.data(), signature, ours.size()) == 0;
        std::free(signature);
        ASSERT_TRUE(same) << key->PublicKey();
    }
}

// The client library drops a nonce signature whose first byte is zero from its connect, so the
// server refuses that connect: such a signature is reported unsendable rather than handed over,
// and every other is the key's own. The nonces are two a server drew for this test key.
TEST(NkeyTest, ANonceSignatureTheClientLibraryWouldDropIsReportedUnsendable) {
    // Open, as a connection's options open it before any nonce is signed.
    ASSERT_EQ(nats_Open(-1), NATS_OK);
    const std::string seed = "SUAMPUPP7YUF4NZ5EQYAMP7GQL2UHQI3UIB6HSYGZIYEIYDZOZGKIPT4OQ";
    std::optional<Nkey> key = Nkey::FromSeed(seed, NkeyKind::User);
    ASSERT_TRUE(key);
    struct Case {
        const char* nonce;
        bool sendable;
    };
    for (const Case& item : {Case{"jxuc_xxBub20HOo", false}, Case{"uisLU6w-dmTyY2Q", false},
                             Case{"Dwfy9gYBx17y55U", true}}) {
        SCOPED_TRACE(item.nonce);
        ASSERT_EQ(key->Sign(item.nonce)[0] == 0, !item.sendable) << "the case's own premise";
        unsigned char* signature = nullptr;
        int length = 0;
        const natsStatus status = SignNonceForConnect(seed, item.nonce, &signature, &length);
        if (!item.sendable) {
            EXPECT_EQ(status, UNSENDABLE_NONCE_SIGNATURE);
            EXPECT_EQ(signature, nullptr);
            continue;
        }
        ASSERT_EQ(status, NATS_OK);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(signature), std::size_t(length)),
                  key->Sign(item.nonce));
        std::free(signature);
    }
}

TEST(NkeyTest, ASeedReadsBackOnlyAsItsOwnKind) {
    std::optional<Nkey> account = Nkey::Generate(NkeyKind::Account);
    ASSERT_TRUE(account);
    std::optional<Nkey> back = Nkey::FromSeed(account->Seed(), NkeyKind::Account);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->PublicKey(), account->PublicKey());
    EXPECT_FALSE(Nkey::FromSeed(account->Seed(), NkeyKind::User)) << "another kind";
    std::string corrupted = account->Seed();
    corrupted[10] = corrupted[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(Nkey::FromSeed(corrupted, NkeyKind::Account)) << "the checksum";
    EXPECT_FALSE(Nkey::FromSeed("SA1", NkeyKind::Account)) << "not base32";
    EXPECT_FALSE(Nkey::FromSeed("", NkeyKind::Account));
}

}  // namespace
}  // namespace roomservice
