#pragma once

#include "engine/platform/CredentialStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace engine::platform::test {

// Makes the store under test, or a failure saying why its backend is not reachable.
struct CredentialStoreBackend {
    std::string name;
    std::function<Result<std::unique_ptr<CredentialStore>>()> make;
};

inline void PrintTo(const CredentialStoreBackend& backend, std::ostream* stream) {
    *stream << backend.name;
}

// The behaviour every credential store shares; each test program instantiates it for the
// backends it can reach (CredentialStoreContract.cpp holds the tests).
class CredentialStoreContract : public ::testing::TestWithParam<CredentialStoreBackend> {
protected:
    void SetUp() override;
    void TearDown() override;
    // A key of this test alone, so tests sharing one keyring do not meet.
    std::string Key(const std::string& name) const;

    std::unique_ptr<CredentialStore> store;
};

// True when the test runs inside scripts/with-keyring, where the secret service must be reachable
// and a test may not skip for want of it.
bool KeyringRequired();

}  // namespace engine::platform::test
