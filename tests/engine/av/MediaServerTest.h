#pragma once

#include "tests/engine/av/MediaServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace engine::av::testing {

// A suite of tests against a MediaServer: a folder of the suite's own (its files and the server's
// certificates, made once, removed at the suite's end). One such suite per test program.
class MediaServerTest : public ::testing::Test {
protected:
    // Makes the folder `name`-<pid> in the temporary directory and the certificates in it; a
    // fatal failure when they could not be made.
    static void MakeSuiteFolder(const std::string& name) {
        folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        auto made = MediaServer::MakeCertificates(folder);
        ASSERT_TRUE(made.error.empty()) << made.error;
        certificates = made.files;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static inline std::filesystem::path folder;
    static inline platformsim::CertificateFiles certificates;
};

}  // namespace engine::av::testing
