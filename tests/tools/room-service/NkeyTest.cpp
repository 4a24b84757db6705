#include "tools/room-service/Nkey.h"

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
