/*
 * Builds a two-level certificate chain with OpenSSL and writes it out as PEM: a self-signed CA and
 * one server certificate signed with the CA's key. Both start as the same bare certificate, then
 * get their extensions one by one, and are signed last because the signature covers everything set
 * before it. The CA has to be complete first, since the server certificate takes its issuer name
 * and authority key identifier from it. Keys and certificates sit in smart pointers, so an early
 * return frees them, and a failure comes back as text in the result.
 */
#include "tools/platform-sim/TestCertificateAuthority.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace platformsim {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Counted from now, not from the backdated start: 30 * 24 * 3600 = 2,592,000 seconds, so the whole
// validity window is 30 days and one hour.
constexpr long VALIDITY_SECONDS = 30L * 24 * 3600;
// Backdated so that a headset whose clock is slightly behind still accepts the certificate.
constexpr long BACKDATE_SECONDS = 3600;

// Takes the oldest entry from this thread's OpenSSL error queue, which is usually the root cause;
// with an empty queue the result is just `what`.
std::string OpenSslError(const std::string& what) {
    unsigned long code = ERR_get_error();
    char text[256] = {};
    if (code != 0) ERR_error_string_n(code, text, sizeof(text));
    return what + (code != 0 ? std::string(": ") + text : std::string());
}

Key MakeKey() {
    return Key(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

// `value` uses OpenSSL's configuration syntax, where a leading "critical," marks the extension as
// critical. The context supplies the keys that "hash" and "keyid" are computed from, so the
// certificate's public key must be set before this runs.
bool AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) return false;
    bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores its own copy, so this one is freed whether or not the call succeeded.
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `key` named `commonName`, not yet carrying extensions or a signature.
Certificate MakeCertificate(EVP_PKEY* key, const std::string& commonName) {
    Certificate certificate(X509_new(), X509_free);
    if (!certificate) return certificate;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    // The chain stops at the first step that fails. A 63-bit serial fits in eight bytes without
    // setting the sign bit, and version 2 is the encoded form of X.509 v3, which extensions
    // require.
    bool made = serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
                BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) &&
                X509_set_version(certificate.get(), 2) == 1 &&
                X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -BACKDATE_SECONDS) &&
                X509_gmtime_adj(X509_getm_notAfter(certificate.get()), VALIDITY_SECONDS) &&
                X509_set_pubkey(certificate.get(), key) == 1 &&
                X509_NAME_add_entry_by_txt(
                    X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                    reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1;
    // A half-filled certificate is never handed out: callers get a complete one or null.
    if (!made) certificate.reset();
    return certificate;
}

bool WritePem(const std::filesystem::path& path, mode_t mode,
              const std::function<bool(FILE*)>& write) {
    // The mode is given to open itself, so a newly created key file is at no moment readable by
    // other users.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (descriptor < 0) return false;
    FILE* file = ::fdopen(descriptor, "w");
    if (file == nullptr) {
        ::close(descriptor);
        return false;
    }
    bool written = write(file);
    // fclose flushes the buffer, so a full disk may show up only here. It is called first in the
    // expression so that the file is closed even when `write` failed.
    return std::fclose(file) == 0 && written;
}

}  // namespace

CertificateResult TestCertificateAuthority::Create(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& dnsNames,
                                                   const std::vector<std::string>& ipAddresses) {
    CertificateResult result;
    Key caKey = MakeKey();
    Key serverKey = MakeKey();
    if (!caKey || !serverKey) {
        result.error = OpenSslError("cannot make a key");
        return result;
    }

    Certificate ca = MakeCertificate(caKey.get(), "ORVEL platform-sim test CA");
    // The CA is its own issuer, and pathlen:0 lets it sign end certificates but no further CA. Its
    // subject key identifier must exist before the server certificate refers to it.
    bool caMade =
        ca && X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1 &&
        AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
        AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
        AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
        X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0;
    if (!caMade) {
        result.error = OpenSslError("cannot make the CA certificate");
        return result;
    }

    std::string alternativeNames;
    for (const std::string& name : dnsNames) {
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + name;
    }
    for (const std::string& address : ipAddresses) {
        alternativeNames += (alternativeNames.empty() ? "IP:" : ",IP:") + address;
    }
    Certificate server = MakeCertificate(serverKey.get(), "platform-sim");
    bool serverMade =
        server && X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) == 1 &&
        AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
        AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature") &&
        AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
        AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash") &&
        AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") &&
        (alternativeNames.empty() ||
         AddExtension(server.get(), ca.get(), NID_subject_alt_name, alternativeNames)) &&
        X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0;
    if (!serverMade) {
        result.error = OpenSslError("cannot make the server certificate");
        return result;
    }

    result.files = {folder / "ca.pem", folder / "server.pem", folder / "server-key.pem"};
    // Writing stops at the first failure, so earlier files may already exist when an error is
    // returned. The server key is stored without a passphrase; the CA key is not written at all.
    bool written = WritePem(result.files.caCertificate, 0644,
                            [&](FILE* file) { return PEM_write_X509(file, ca.get()) == 1; }) &&
                   WritePem(result.files.serverCertificate, 0644,
                            [&](FILE* file) { return PEM_write_X509(file, server.get()) == 1; }) &&
                   WritePem(result.files.serverKey, 0600, [&](FILE* file) {
                       return PEM_write_PrivateKey(file, serverKey.get(), nullptr, nullptr, 0,
                                                   nullptr, nullptr) == 1;
                   });
    if (!written) result.error = "cannot write the certificates into " + folder.string();
    return result;
}

}  // namespace platformsim
