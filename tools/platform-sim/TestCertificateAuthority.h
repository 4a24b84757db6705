#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platformsim {

// PEM files of a freshly made test CA and of a server certificate it signed.
struct CertificateFiles {
    std::filesystem::path caCertificate;
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;
};

struct CertificateResult {
    CertificateFiles files;
    std::string error;  // empty on success
};

// A throw-away certificate authority for the local platform. Each start makes a new CA key
// (kept only in memory) and a server certificate for the given names, so a headset trusts the
// simulator only through the CA file it is handed.
class TestCertificateAuthority {
public:
    // Writes ca.pem, server.pem and server-key.pem (mode 0600) into `folder`. `dnsNames` may hold
    // wildcards ("*.acme.test"); `ipAddresses` are literal IPv4 or IPv6 addresses.
    static CertificateResult Create(const std::filesystem::path& folder,
                                    const std::vector<std::string>& dnsNames,
                                    const std::vector<std::string>& ipAddresses);
};

}  // namespace platformsim
