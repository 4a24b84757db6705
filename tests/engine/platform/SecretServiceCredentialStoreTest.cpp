/*
 * Runs the shared contract against the desktop's secret service and then checks what the
 * contract's single process cannot show, that secrets pass between processes. `RunProbe` starts a
 * small helper program that opens the same keyring and answers through its output and exit code.
 * The fixture tries a connection before each of its tests and, when there is none, skips or fails
 * as `KeyringRequired` decides.
 */
#include "tests/engine/platform/CredentialStoreContract.h"

#include "engine/core/Log.h"
#include "engine/platform/SecretServiceCredentialStore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace engine::platform::test {
namespace {

// GoogleTest accepts only letters, digits and underscores in these names, so a hyphen in
// "secret_service" would be refused.
INSTANTIATE_TEST_SUITE_P(SecretService, CredentialStoreContract,
                         ::testing::Values(CredentialStoreBackend{
                             "secret_service",
                             []() -> Result<std::unique_ptr<CredentialStore>> {
                                 auto connected = SecretServiceCredentialStore::Connect();
                                 // A failed connection is handed on as an error, which leaves it
                                 // to the contract suite to decide what it means.
                                 if (!connected) return connected.GetError();
                                 return std::unique_ptr<CredentialStore>{
                                     std::move(connected).Value()};
                             }}),
                         [](const auto& info) { return info.param.name; });

// An exit code of -1 means that the program could not be started or did not end by exiting, so it
// cannot be confused with the probe's own codes.
struct ProbeResult {
    int exitCode = -1;
    std::string output;
};

// Runs the probe program with `arguments` (words without blanks or quotes).
ProbeResult RunProbe(const std::string& arguments) {
    ProbeResult result;
    std::string command = std::string{ORVEL_KEYRING_PROBE} + " " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 256> buffer{};
    // Reads until the pipe closes. Closing it earlier could cut off a probe that is still writing.
    while (size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.output.append(buffer.data(), count);
    int status = ::pclose(pipe);
    // The status from `pclose` is an encoded wait status: an exit with 3 has to be unpacked by
    // `WEXITSTATUS`, which is valid only after a normal exit.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class SecretServiceTest : public ::testing::Test {
protected:
    // Either branch keeps the test body from running, so the tests can take a reachable service
    // for granted.
    void SetUp() override {
        auto connected = SecretServiceCredentialStore::Connect();
        if (!connected) {
            if (KeyringRequired())
                FAIL() << "the secret service is not reachable: " << connected.ErrorText();
            GTEST_SKIP() << "the secret service is not reachable: " << connected.ErrorText();
        }
    }
    // The keyring outlives the test and is shared, so the process id keeps runs at the same time
    // apart: process 4321 uses refreshToken.4321.
    std::string key = "refreshToken." + std::to_string(::getpid());
};

TEST_F(SecretServiceTest, CreateChoosesTheSecretServiceWithoutAWarning) {
    // Must come before `Create`, or a warning logged while the backend is chosen would be missed.
    LogCapture capture;
    auto store = CredentialStore::Create();
    EXPECT_EQ(store->Backend(), CredentialBackend::SecretService);
    EXPECT_EQ(capture.Entries().size(), 0u) << capture.Text();
}

// A secret stored by one process is read by the next, as a refresh token must survive a restart,
// and a removal is seen by the next process too.
TEST_F(SecretServiceTest, SecretsOutliveTheProcessThatStoredThem) {
    {
        // The block destroys this store before the next one reads, so the secret cannot come from
        // its memory.
        auto first = CredentialStore::Create();
        ASSERT_TRUE(first->Store(key, "token-from-the-first-run"));
    }
    EXPECT_EQ(CredentialStore::Create()->Lookup(key), "token-from-the-first-run");

    ProbeResult read = RunProbe("lookup " + key);
    EXPECT_EQ(read.exitCode, 0);
    // The probe prints the secret without a line end, so the output can be compared exactly.
    EXPECT_EQ(read.output, "token-from-the-first-run");

    ASSERT_EQ(RunProbe("store " + key + " token-from-another-process").exitCode, 0);
    EXPECT_EQ(CredentialStore::Create()->Lookup(key), "token-from-another-process");

    // Also cleans up the keyring. The probe exits with 3 only when the lookup finds nothing, which
    // sets a removed secret apart from a wrong call, which gives 2.
    ASSERT_TRUE(CredentialStore::Create()->Remove(key));
    EXPECT_EQ(RunProbe("lookup " + key).exitCode, 3);
}

}  // namespace
}  // namespace engine::platform::test
