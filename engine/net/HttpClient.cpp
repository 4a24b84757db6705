#include "engine/net/HttpClient.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/core/ThreadScheduling.h"
#include "engine/net/HttpBodyStream.h"
#include "engine/net/HttpOperationState.h"
#include "engine/net/PartialDownload.h"
#include "engine/net/Url.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace engine::net {

namespace {

// Ten redirects are followed per request; the eleventh ends it with REDIRECT_LIMIT.
constexpr int MAX_REDIRECTS = 10;
// Used when curl does not report a default bundle path of its own.
constexpr const char* SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

// The characters allowed in a header name. Plain range tests are used, so the result does not
// depend on the locale.
bool IsTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The name must be a non-empty token. The value may be empty, but a CR, LF or NUL in it is
// refused, because a line break would end the header early and turn the rest of the value into
// another header line.
bool IsValidHeader(const HttpHeader& header) {
    if (header.name.empty() ||
        !std::all_of(header.name.begin(), header.name.end(), IsTokenCharacter)) {
        return false;
    }
    return std::none_of(header.value.begin(), header.value.end(),
                        [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Compares all three parts exactly, so a change of port or scheme on the same host is already a
// different origin.
bool IsSameOrigin(const HttpUrl& left, const HttpUrl& right) {
    return left.scheme == right.scheme && left.host == right.host && left.port == right.port;
}

// Other 3xx codes, such as 304, are treated as ordinary answers.
bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Makes a rename in the folder of `path` durable. Best effort: the file itself is already synced.
void SyncFolderOf(const std::filesystem::path& path) {
    // A bare file name has an empty parent path, which open would reject, so the current folder is
    // used for it.
    int folder = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Every certificate of a PEM bundle in one store, verifying as libcurl sets up its own (a trusted
// certificate ends a chain, trusted ones are tried first); none when it holds no certificate.
std::shared_ptr<X509_STORE> ParseCaStore(const std::string& bundle) {
    std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
    BIO* text = BIO_new_mem_buf(bundle.data(), static_cast<int>(bundle.size()));
    if (!store || !text) {
        BIO_free(text);
        return nullptr;
    }
    STACK_OF(X509_INFO)* entries = PEM_X509_INFO_read_bio(text, nullptr, nullptr, nullptr);
    BIO_free(text);
    int added = 0;
    for (int index = 0; entries && index < sk_X509_INFO_num(entries); ++index) {
        X509_INFO* entry = sk_X509_INFO_value(entries, index);
        if (entry->x509 && X509_STORE_add_cert(store.get(), entry->x509) == 1) ++added;
    }
    sk_X509_INFO_pop_free(entries, X509_INFO_free);
    if (added == 0) return nullptr;
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

// Called by libcurl for each new TLS connection, after its own set-up: the parsed store in place of
// whatever it loaded.
CURLcode UseCaStore(CURL*, void* context, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// An outcome class with its message. The text is only a view, so it must point at storage that
// outlives this value; Finish copies it into the response.
struct SortedError {
    HttpOutcome outcome;
    std::string_view text;
};

// Maps a failed curl result to what the caller sees. Network, TLS and address failures become
// ConnectionError; failures in storing or decoding the answer become DataProcessingError, for
// which Finish also passes on status and headers. OnHopDone handles success, caller aborts and
// stalls before it gets here. Codes not listed fall to UNKNOWN.
SortedError SortCurlError(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {HttpOutcome::ConnectionError, http_error::CANNOT_RESOLVE_HOST};
        case CURLE_COULDNT_CONNECT:
            return {HttpOutcome::ConnectionError, http_error::CANNOT_CONNECT};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return {HttpOutcome::ConnectionError, http_error::SSL_FAILURE};
        case CURLE_OPERATION_TIMEDOUT:
            return {HttpOutcome::ConnectionError, http_error::TIMEOUT};
        // A stall also makes curl return this code; OnHopDone tells it apart by the stalled flag
        // and reports TIMEOUT.
        case CURLE_ABORTED_BY_CALLBACK:
            return {HttpOutcome::ConnectionError, http_error::ABORTED};
        case CURLE_SEND_ERROR:
            return {HttpOutcome::ConnectionError, http_error::SEND_FAILURE};
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return {HttpOutcome::ConnectionError, http_error::RECEIVE_FAILURE};
        case CURLE_TOO_MANY_REDIRECTS:
            return {HttpOutcome::ConnectionError, http_error::REDIRECT_LIMIT};
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return {HttpOutcome::ConnectionError, http_error::UNSAFE_ADDRESS};
        // OnBodyData causes this code by returning CURL_WRITEFUNC_ERROR, for example when the
        // temporary file cannot be opened or written.
        case CURLE_WRITE_ERROR:
        case CURLE_FILESIZE_EXCEEDED:
            return {HttpOutcome::DataProcessingError, http_error::WRITE_FAILURE};
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_OUT_OF_MEMORY:
            return {HttpOutcome::DataProcessingError, http_error::DATA_PROCESSING};
        default:
            return {HttpOutcome::ConnectionError, http_error::UNKNOWN};
    }
}

// The settings as requests use them: host keys lower-cased and the trust bundle read once.
struct ActiveSettings {
    std::map<std::string, int> loopbackHosts;
    bool loopbackHostsOnly = false;
    bool allowPlainHttpToLoopback = false;
    long connectTimeoutSeconds = 15;
    long stallTimeoutSeconds = 30;
    std::uint64_t maxMemoryAnswerBytes = HttpSettings{}.maxMemoryAnswerBytes;
    // System bundle + the extra CA file; null when no extra CA is configured. A CA blob replaces
    // curl's default bundle, hence the system bundle is part of it.
    std::shared_ptr<const std::string> caBundle;
    // The same bundle parsed once: TLS parses a bundle given as text again for every new
    // connection (tens of ms for the system's 140-odd certificates), a store is only referred to.
    std::shared_ptr<X509_STORE> caStore;

    // Finds the local port for a host equal to a key or below it. With the key "media.test" (10
    // characters), "cdn.media.test" (14) matches because the character at 14 - 10 - 1 = 3 is a
    // dot, while "xmedia.test" has an "x" at 0 and does not. Comparison is exact, so the host must
    // be lower case like the keys. If several keys match, the first in map order decides.
    std::optional<int> LoopbackPortFor(const std::string& host) const {
        for (const auto& [key, port] : loopbackHosts) {
            if (host == key || (host.size() > key.size() && host.ends_with(key) &&
                                host[host.size() - key.size() - 1] == '.')) {
                return port;
            }
        }
        return std::nullopt;
    }

    // False for a host the system's resolver would have to find while the host table is the
    // only one. IP literals and "localhost" need no lookup.
    bool CanResolve(const HttpUrl& url) const {
        return !loopbackHostsOnly || LoopbackPortFor(url.host) || IsIpLiteral(url.host) ||
               IsLoopbackHost(url.host);
    }

    // Plain http only to a loopback address and only when allowed; everything else is https.
    bool IsAllowed(const HttpUrl& url) const {
        if (url.scheme == "https") {
            return true;
        }
        // A mapped host is excluded even if it is a loopback name: the mapping is for https, so
        // its plain http form is refused.
        return allowPlainHttpToLoopback && IsLoopbackHost(url.host) && !LoopbackPortFor(url.host);
    }
};

enum class BodySink { Undecided, Memory, Stream, File, Discard };

// How much of a download's file is written before the disk is asked to start writing it.
constexpr std::uint64_t WRITE_BACK_BYTES = 4ull * 1024 * 1024;

// One request across all its redirect hops. Owned by the transfer thread.
struct Transfer {
    // Removes an unfinished download. After a successful CommitFile the path is empty, so the
    // finished file is left alone.
    ~Transfer() {
        DiscardFile();
        curl_slist_free_all(headerList);
        curl_slist_free_all(connectTo);
        if (easy) {
            curl_easy_cleanup(easy);
        }
    }

    // Clears what belongs to one answer, so that nothing from a redirect shows up in the final
    // response. The request, addresses, redirect count and keepAuthorization persist across hops.
    // No file needs closing here, since a followed redirect has its body discarded and never opens
    // one. The stall clock restarts as well, giving each hop the full limit.
    void ResetHop() {
        NoteProgress();
        bytesMoved = 0;
        status = 0;
        reasonPhrase.clear();
        headers.clear();
        text.clear();
        sink = BodySink::Undecided;
        curl_slist_free_all(headerList);
        headerList = nullptr;
        curl_slist_free_all(connectTo);
        connectTo = nullptr;
    }

    void NoteProgress() { lastProgress = std::chrono::steady_clock::now(); }

    // The most body bytes this answer may keep in memory.
    std::uint64_t MemoryLimit() const {
        std::uint64_t limit = settings->maxMemoryAnswerBytes;
        if (request.maxAnswerBytes > 0) limit = std::min(limit, request.maxAnswerBytes);
        if (status == 206 && request.maxPartialAnswerBytes > 0)
            limit = std::min(limit, request.maxPartialAnswerBytes);
        return limit;
    }

    // Takes `length` more body bytes into memory, or marks the answer too large.
    bool KeepInMemory(const char* data, std::size_t length) {
        if (text.size() + length > MemoryLimit()) {
            tooLarge = true;
            return false;
        }
        text.append(data, length);
        return true;
    }

    // Tells the stream the length the answer announces, so it keeps room for it.
    void AnnounceToStream() {
        curl_off_t announced = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0) {
            request.bodyStream->Announce(std::uint64_t(announced), MemoryLimit());
        }
    }

    // The same for an answer given to its reader as it arrives.
    bool PassToStream(const char* data, std::size_t length) {
        if (request.bodyStream->Received() + length > MemoryLimit()) {
            tooLarge = true;
            return false;
        }
        request.bodyStream->Append(data, length);
        return true;
    }

    // True once no byte has moved, either way, for the stall limit: the peer went silent,
    // before or after its answer began.
    bool HasStalled(curl_off_t bytesNow) {
        // Any change counts as progress and restarts the clock. With a limit of 30 seconds, a
        // total that last changed at second 100 and is still the same at second 130 is a stall.
        if (bytesNow != bytesMoved) {
            bytesMoved = bytesNow;
            NoteProgress();
            return false;
        }
        return std::chrono::steady_clock::now() - lastProgress >=
               std::chrono::seconds(settings->stallTimeoutSeconds);
    }

    bool OpenFile() {
        static std::atomic<unsigned> counter{0};
        int descriptor = -1;
        // A cache being opened may take a file for a killed download's in the moment between its
        // creation and its lock, and remove it; the lock then holds a file with no name, and the
        // next name is tried.
        for (int attempt = 0; attempt < 3 && descriptor < 0; ++attempt) {
            temporaryPath = PartialDownload::TemporaryPath(request.filePath, counter++);
            // Never reuse or follow a file that is already there. Downloads are the user's own
            // (models, media), so only the owner may read them; the rename keeps the mode.
            descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                S_IRUSR | S_IWUSR);
            if (descriptor < 0) break;
            // Held until the rename: it tells the cache that this download is alive. The kernel
            // drops it with the process, so a killed download's file is free to go at once.
            struct stat status {};
            if (::flock(descriptor, LOCK_EX) != 0 || ::fstat(descriptor, &status) != 0) {
                ::close(descriptor);
                descriptor = -1;
                std::error_code ignored;
                std::filesystem::remove(temporaryPath, ignored);
                break;
            }
            if (status.st_nlink == 0) {
                ::close(descriptor);
                descriptor = -1;
            }
        }
        if (descriptor < 0) {
            temporaryPath.clear();
            return false;
        }
        file = ::fdopen(descriptor, "wb");
        if (!file) {
            ::close(descriptor);
            DiscardFile();
        }
        return file != nullptr;
    }

    // Growing a large body by doubling copies it again and again; the announced length is only
    // a hint, bounded by the answer's memory limit, and reserved memory stays untouched (not
    // resident) until bytes arrive, so a hostile header takes nothing.
    void ReserveForAnnouncedLength() {
        curl_off_t announced = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0) {
            text.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::uint64_t(announced), MemoryLimit())));
        }
    }

    // Hands what has been written so far to the disk every few megabytes, without waiting, so
    // that the sync at the end has little left to wait for: the disk writes while the rest of
    // the body arrives. False when the written bytes cannot be flushed to the file.
    bool StartWriteBack(std::size_t written) {
        fileBytes += written;
        if (fileBytes - writeBackFrom < WRITE_BACK_BYTES) return true;
        if (std::fflush(file) != 0) return false;
        // Only a hint: where the range cannot be started, the sync at the end writes it.
        ::sync_file_range(::fileno(file), static_cast<off_t>(writeBackFrom),
                          static_cast<off_t>(fileBytes - writeBackFrom), SYNC_FILE_RANGE_WRITE);
        writeBackFrom = fileBytes;
        return true;
    }

    // Closes and deletes the temporary file if there is one. It may be called repeatedly, because
    // both members are cleared, and a failed removal is ignored since no caller could act on it.
    void DiscardFile() {
        if (file) {
            std::fclose(file);
            file = nullptr;
        }
        if (!temporaryPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temporaryPath, ignored);
            temporaryPath.clear();
        }
    }

    // Flushes the temporary file to the disk, closes it and renames it over the target; false if
    // any step fails. Without the sync, a crash soon after the rename could leave a complete name
    // over incomplete contents, which the cache would then trust.
    bool CommitFile() {
        if (!file && !OpenFile()) {
            return false;
        }
        bool written = std::fflush(file) == 0 && !std::ferror(file) && ::fsync(::fileno(file)) == 0;
        if (!written) {
            DiscardFile();
            return false;
        }
        // Renamed while still open, so the writer's lock covers the temporary name to its end.
        std::error_code error;
        std::filesystem::rename(temporaryPath, request.filePath, error);
        if (error) {
            DiscardFile();
            return false;
        }
        temporaryPath.clear();
        // The contents are on the disk already; closing only lets the descriptor go.
        std::fclose(file);
        file = nullptr;
        SyncFolderOf(request.filePath);
        return true;
    }

    // Shared with the caller's HttpOperation. The abort flag is read from it and the response is
    // delivered through it.
    std::shared_ptr<HttpOperationState> state;
    HttpRequest request;
    // The settings in force when Send was called. Later Configure calls do not affect this
    // transfer, not even its redirects.
    std::shared_ptr<const ActiveSettings> settings;
    // Fixed for the whole chain; redirects are compared with this origin, not with the previous
    // hop.
    HttpUrl firstUrl;
    HttpUrl currentUrl;
    // Goes from true to false once and is never set back, so a chain that returns to the first
    // origin still goes on without the Authorization header.
    bool keepAuthorization = true;
    int redirects = 0;

    CURL* easy = nullptr;
    // Curl keeps pointers to this list and to connectTo without copying them, so both must live
    // until the hop is over.
    curl_slist* headerList = nullptr;
    curl_slist* connectTo = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    long status = 0;
    std::string reasonPhrase;
    std::vector<HttpHeader> headers;
    std::string text;
    BodySink sink = BodySink::Undecided;
    // Body bytes received plus bytes sent in this hop, and when that last changed (or a header
    // line arrived).
    curl_off_t bytesMoved = 0;
    std::chrono::steady_clock::time_point lastProgress;
    bool stalled = false;
    bool tooLarge = false;
    std::FILE* file = nullptr;
    std::filesystem::path temporaryPath;
    // Body bytes written to the file, and where the part not yet handed to the disk starts.
    std::uint64_t fileBytes = 0;
    std::uint64_t writeBackFrom = 0;
};

// Receives one header line per call, not NUL-terminated. Header bytes are not part of the counts
// OnProgress gets, so the stall clock is restarted here. Returning anything but the full size
// would make curl fail the transfer.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->NoteProgress();
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.starts_with("HTTP/")) {
        // A new status line starts a new answer (after 100 Continue, for example).
        transfer->headers.clear();
        transfer->reasonPhrase.clear();
        std::size_t firstSpace = line.find(' ');
        std::size_t secondSpace =
            firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
        if (secondSpace != std::string_view::npos) {
            // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the phrase starts at 13.
            // A status line without a second space leaves it empty.
            transfer->reasonPhrase = std::string(line.substr(secondSpace + 1));
        }
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
            value.remove_suffix(1);
        }
        // Repeated headers are kept as separate entries in the order received. The blank line that
        // ends the headers has no colon and is skipped.
        transfer->headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    return size * count;
}

size_t OnBodyData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t length = size * count;
    if (transfer->state->abortRequested.load(std::memory_order_relaxed)) {
        return CURL_WRITEFUNC_ERROR;
    }
    if (transfer->sink == BodySink::Undecided) {
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        transfer->status = status;
        bool followed = false;
        if (IsRedirectStatus(status)) {
            char* location = nullptr;
            curl_easy_getinfo(transfer->easy, CURLINFO_REDIRECT_URL, &location);
            followed = location != nullptr;
        }
        if (followed) {
            transfer->sink = BodySink::Discard;
        } else if (transfer->request.resultKind == HttpResultKind::File && status < 400) {
            transfer->sink = transfer->OpenFile() ? BodySink::File : BodySink::Undecided;
            if (transfer->sink == BodySink::Undecided) {
                return CURL_WRITEFUNC_ERROR;
            }
            if (transfer->request.keepFileBytes) transfer->ReserveForAnnouncedLength();
            if (transfer->request.bodyStream) transfer->AnnounceToStream();
        } else if (transfer->request.bodyStream && status >= 200 && status < 300) {
            transfer->sink = BodySink::Stream;
            transfer->AnnounceToStream();
        } else {
            transfer->sink = BodySink::Memory;
            transfer->ReserveForAnnouncedLength();
        }
    }
    switch (transfer->sink) {
        case BodySink::File:
            if (std::fwrite(data, 1, length, transfer->file) != length ||
                !transfer->StartWriteBack(length)) {
                return CURL_WRITEFUNC_ERROR;
            }
            if (transfer->request.keepFileBytes && !transfer->KeepInMemory(data, length)) {
                return CURL_WRITEFUNC_ERROR;
            }
            if (transfer->request.bodyStream && !transfer->PassToStream(data, length)) {
                return CURL_WRITEFUNC_ERROR;
            }
            return length;
        case BodySink::Memory:
            return transfer->KeepInMemory(data, length) ? length : CURL_WRITEFUNC_ERROR;
        case BodySink::Stream:
            return transfer->PassToStream(data, length) ? length : CURL_WRITEFUNC_ERROR;
        default:
            return length;
    }
}

// Called by curl often while data moves and about once a second while none does.
int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->state->abortRequested.load(std::memory_order_relaxed)) {
        return 1;
    }
    if (transfer->HasStalled(received + sent)) {
        transfer->stalled = true;
        return 1;
    }
    return 0;
}

std::string ConnectToEntry(const HttpUrl& url, int loopbackPort) {
    return url.host + ":" + std::to_string(url.port) + ":127.0.0.1:" + std::to_string(loopbackPort);
}

// Shared by all clients, so that curl's process-wide setup runs once and before any handle is
// created.
std::once_flag curlInitialised;

}  // namespace

struct HttpClient::Impl : std::enable_shared_from_this<HttpClient::Impl> {
    Impl() {
        std::call_once(curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        if (!multi) {
            log::Error("HTTP client: cannot create the transfer handle");
        }
        settings = std::make_shared<ActiveSettings>();
    }

    ~Impl() {
        if (multi) {
            curl_multi_cleanup(multi);
        }
    }

    // Interrupts curl_multi_poll, which curl permits from another thread. A wake that comes just
    // before the poll is not lost: the next poll returns at once.
    void Wake() {
        if (multi) {
            curl_multi_wakeup(multi);
        }
    }

    bool Configure(const HttpSettings& given) {
        auto next = std::make_shared<ActiveSettings>();
        next->allowPlainHttpToLoopback = given.allowPlainHttpToLoopback;
        next->loopbackHostsOnly = given.loopbackHostsOnly;
        ENGINE_ASSERT(given.connectTimeoutSeconds > 0 && given.stallTimeoutSeconds > 0,
                      "HTTP time limits must be positive");
        next->connectTimeoutSeconds = given.connectTimeoutSeconds;
        next->stallTimeoutSeconds = given.stallTimeoutSeconds;
        ENGINE_ASSERT(given.maxMemoryAnswerBytes > 0, "the memory answer limit must be positive");
        next->maxMemoryAnswerBytes = given.maxMemoryAnswerBytes;
        for (const auto& [host, port] : given.loopbackHosts) {
            next->loopbackHosts[ToLowerAscii(host)] = port;
        }
        bool ok = true;
        if (!given.caFile.empty()) {
            Result<std::string> extra =
                RegularFile::Read(given.caFile, HttpSettings::MAX_CA_FILE_BYTES);
            if (!extra) {
                log::Error("HTTP client: cannot read the CA file: " + extra.ErrorText());
                ok = false;
            } else {
                const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
                std::string systemPath =
                    version && version->cainfo ? version->cainfo : SYSTEM_CA_BUNDLE;
                Result<std::string> system =
                    RegularFile::Read(systemPath, HttpSettings::MAX_CA_FILE_BYTES);
                std::string bundle = system ? std::move(system).Value() : std::string();
                bundle += "\n";
                bundle += extra.Value();
                bundle += "\n";
                next->caStore = ParseCaStore(bundle);
                next->caBundle = std::make_shared<const std::string>(std::move(bundle));
            }
        }
        std::lock_guard lock(mutex);
        settings = std::move(next);
        return ok;
    }

    std::shared_ptr<const ActiveSettings> CurrentSettings() const {
        std::lock_guard lock(mutex);
        return settings;
    }

    void Start() {
        worker = std::thread([this] { Run(); });
    }

    // Asks the thread to end and waits for it; transfers still queued or running are completed as
    // ABORTED. A second call finds no joinable thread and does nothing more.
    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        Wake();
        if (worker.joinable()) {
            worker.join();
        }
    }

    void Enqueue(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex);
            if (!stopping) {
                pending.push_back(std::move(transfer));
                ++activeCount;
            } else {
                HttpResponse aborted;
                aborted.error = std::string(http_error::ABORTED);
                if (transfer->request.bodyStream) transfer->request.bodyStream->End(false);
                transfer->state->Complete(std::move(aborted));
                return;
            }
        }
        Wake();
    }

    void Run() {
        // Transfers and their TLS set-ups wake this thread often; they wait for the frame.
        MarkThisThreadAsBackground();
        while (true) {
            std::list<std::unique_ptr<Transfer>> arrived;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                arrived.swap(pending);
                stop = stopping;
            }
            for (auto& transfer : arrived) {
                active.push_back(std::move(transfer));
                if (stop) {
                    continue;
                }
                if (!StartHop(*active.back())) {
                    Finish(std::prev(active.end()), HttpOutcome::ConnectionError,
                           http_error::UNKNOWN);
                }
            }
            if (stop) {
                break;
            }
            for (auto it = active.begin(); it != active.end();) {
                auto next = std::next(it);
                if ((*it)->state->abortRequested.load()) {
                    Finish(it, HttpOutcome::ConnectionError, http_error::ABORTED);
                }
                it = next;
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    OnHopDone(message->easy_handle, message->data.result);
                }
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        while (!active.empty()) {
            Finish(active.begin(), HttpOutcome::ConnectionError, http_error::ABORTED);
        }
    }

    using TransferIterator = std::list<std::unique_ptr<Transfer>>::iterator;

    // Only the transfer thread changes the list, so the returned iterator stays valid until Finish
    // erases that element.
    TransferIterator FindTransfer(CURL* easy) {
        return std::find_if(active.begin(), active.end(),
                            [easy](const auto& transfer) { return transfer->easy == easy; });
    }

    // Sets up the easy handle for the transfer's current address and hands it to the multi handle.
    bool StartHop(Transfer& transfer) {
        if (!transfer.easy) {
            transfer.easy = curl_easy_init();
            if (!transfer.easy) {
                log::Error("HTTP client: cannot create a transfer");
                return false;
            }
        } else {
            curl_easy_reset(transfer.easy);
        }
        transfer.ResetHop();
        CURL* easy = transfer.easy;
        const HttpUrl& url = transfer.currentUrl;
        std::string address = url.ToString();

        curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, url.scheme.c_str());
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        // Redirects are followed here, hop by hop, so each hop gets the same checks.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (transfer.settings->caStore) {
            // The transfer holds the settings, and with them the store, until it ends.
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, UseCaStore);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, transfer.settings->caStore.get());
        } else if (transfer.settings->caBundle) {
            curl_blob blob{const_cast<char*>(transfer.settings->caBundle->data()),
                           transfer.settings->caBundle->size(), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
        // An empty proxy ignores proxy variables from the environment, which would otherwise
        // see every address and bypass the loopback mapping.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, transfer.settings->connectTimeoutSeconds);
        // The stall limit is watched here rather than with curl's low-speed limit, whose speed is
        // averaged over several seconds and so cuts a silent peer late by up to that much.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBodyData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

        for (const HttpHeader& header : transfer.request.headers) {
            if (!transfer.keepAuthorization &&
                EqualsIgnoringAsciiCase(header.name, "Authorization")) {
                continue;
            }
            // "Name;" is how curl sends a header with an empty value.
            std::string line =
                header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
            transfer.headerList = curl_slist_append(transfer.headerList, line.c_str());
        }
        if (transfer.request.method == HttpMethod::Post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer.request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.request.body.data());
            // "Content-Type:" removes curl's form-encoding default; "Expect:" sends the body at
            // once.
            std::string contentType = "Content-Type:";
            if (!transfer.request.contentType.empty()) {
                contentType += " " + transfer.request.contentType;
            }
            transfer.headerList = curl_slist_append(transfer.headerList, contentType.c_str());
            transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);

        if (std::optional<int> port = transfer.settings->LoopbackPortFor(url.host)) {
            transfer.connectTo = curl_slist_append(nullptr, ConnectToEntry(url, *port).c_str());
            curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer.connectTo);
        }
        return curl_multi_add_handle(multi, easy) == CURLM_OK;
    }

    void OnHopDone(CURL* easy, CURLcode result) {
        TransferIterator it = FindTransfer(easy);
        if (it == active.end()) {
            return;
        }
        Transfer& transfer = **it;
        curl_multi_remove_handle(multi, easy);
        if (transfer.state->abortRequested.load()) {
            Finish(it, HttpOutcome::ConnectionError, http_error::ABORTED);
            return;
        }
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.status);
        if (result == CURLE_ABORTED_BY_CALLBACK && transfer.stalled) {
            Finish(it, HttpOutcome::ConnectionError, http_error::TIMEOUT);
            return;
        }
        if (transfer.tooLarge) {
            Finish(it, HttpOutcome::DataProcessingError, http_error::ANSWER_TOO_LARGE);
            return;
        }
        if (result != CURLE_OK) {
            SortedError sorted = SortCurlError(result);
            Finish(it, sorted.outcome, sorted.text);
            return;
        }
        char* location = nullptr;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        if (IsRedirectStatus(transfer.status) && location) {
            FollowRedirect(it, location);
            return;
        }
        if (transfer.status >= 400) {
            Finish(it, HttpOutcome::ProtocolError,
                   HttpStatusText(transfer.status, transfer.reasonPhrase));
            return;
        }
        // The whole body is there: its reader starts while the file goes to the disk.
        if (transfer.request.resultKind == HttpResultKind::File && transfer.request.bodyStream) {
            transfer.request.bodyStream->End(true);
        }
        if (transfer.request.resultKind == HttpResultKind::File && !transfer.CommitFile()) {
            Finish(it, HttpOutcome::DataProcessingError, http_error::WRITE_FAILURE);
            return;
        }
        Finish(it, HttpOutcome::Success, {});
    }

    void FollowRedirect(TransferIterator it, const char* location) {
        Transfer& transfer = **it;
        if (++transfer.redirects > MAX_REDIRECTS) {
            Finish(it, HttpOutcome::ConnectionError, http_error::REDIRECT_LIMIT);
            return;
        }
        std::optional<HttpUrl> next = ParseHttpUrl(location);
        if (!next || !transfer.settings->IsAllowed(*next)) {
            Finish(it, HttpOutcome::ConnectionError, http_error::UNSAFE_ADDRESS);
            return;
        }
        // As browsers do: 303 always, and 301/302 after a POST, continue as a GET without a body.
        if (transfer.status == 303 || ((transfer.status == 301 || transfer.status == 302) &&
                                       transfer.request.method == HttpMethod::Post)) {
            transfer.request.method = HttpMethod::Get;
            transfer.request.body.clear();
            transfer.request.contentType.clear();
        }
        // Credentials belong to the current address's origin. A POST body (a client secret, a
        // refresh token, a PIN) is one: 307 and 308 would send it again, so it never leaves the
        // origin. A header credential stays behind for the rest of the chain instead.
        if (!IsSameOrigin(*next, transfer.firstUrl) &&
            transfer.request.method == HttpMethod::Post) {
            Finish(it, HttpOutcome::ConnectionError, http_error::REDIRECT_REFUSED);
            return;
        }
        if (!IsSameOrigin(*next, transfer.firstUrl)) {
            transfer.keepAuthorization = false;
        }
        if (!transfer.settings->CanResolve(*next)) {
            Finish(it, HttpOutcome::ConnectionError, http_error::CANNOT_RESOLVE_HOST);
            return;
        }
        transfer.currentUrl = std::move(*next);
        if (!StartHop(transfer)) {
            Finish(it, HttpOutcome::ConnectionError, http_error::UNKNOWN);
        }
    }

    // Completes the operation and lets go of the transfer.
    void Finish(TransferIterator it, HttpOutcome outcome, std::string_view error) {
        std::unique_ptr<Transfer> transfer = std::move(*it);
        active.erase(it);
        if (transfer->easy) {
            curl_multi_remove_handle(multi, transfer->easy);
        }
        HttpResponse response;
        response.outcome = outcome;
        response.sent = true;
        response.error = std::string(error);
        response.finalUrl = transfer->currentUrl.ToString();
        if (outcome == HttpOutcome::Success || outcome == HttpOutcome::ProtocolError) {
            response.status = transfer->status;
            response.headers = std::move(transfer->headers);
            response.text = std::move(transfer->text);
        } else if (outcome == HttpOutcome::DataProcessingError) {
            response.status = transfer->status;
            response.headers = std::move(transfer->headers);
        }
        if (outcome == HttpOutcome::Success &&
            transfer->request.resultKind == HttpResultKind::File) {
            response.filePath = transfer->request.filePath;
        }
        transfer->DiscardFile();
        if (transfer->request.bodyStream) {
            // An empty body never chose its sink; it is complete too.
            transfer->request.bodyStream->End(outcome == HttpOutcome::Success &&
                                              transfer->sink != BodySink::Memory);
        }
        {
            std::lock_guard lock(transfer->state->mutex);
            transfer->state->wake = nullptr;
        }
        transfer->state->Complete(std::move(response));
        transfer.reset();
        std::lock_guard lock(mutex);
        --activeCount;
    }

    // Guards settings, pending, activeCount and stopping.
    mutable std::mutex mutex;
    std::shared_ptr<const ActiveSettings> settings;
    std::list<std::unique_ptr<Transfer>> pending;
    // Counts queued and running transfers, from Enqueue until the end of Finish.
    std::size_t activeCount = 0;
    bool stopping = false;

    CURLM* multi = nullptr;
    std::thread worker;
    // Touched by the transfer thread only.
    std::list<std::unique_ptr<Transfer>> active;
};

// The settings are in place before the thread starts. An unreadable CA file is only logged here,
// whereas HttpClient::Configure returns false for it.
HttpClient::HttpClient(HttpSettings settings) : impl(std::make_shared<Impl>()) {
    impl->Configure(settings);
    impl->Start();
}

// Blocks until the thread has ended; unfinished operations are completed as ABORTED before it
// returns.
HttpClient::~HttpClient() {
    impl->Stop();
}

// Created on first use, which the language makes safe across threads, and stopped during program
// exit.
HttpClient& HttpClient::Shared() {
    static HttpClient client;
    return client;
}

// Applies to requests sent afterwards; those already sent keep their snapshot.
bool HttpClient::Configure(HttpSettings settings) {
    return impl->Configure(settings);
}

HttpOperation HttpClient::Send(HttpRequest request) {
    auto state = std::make_shared<HttpOperationState>();
    auto refuse = [&state, &request](std::string_view error,
                                     HttpOutcome outcome = HttpOutcome::ConnectionError) {
        if (request.bodyStream) request.bodyStream->End(false);
        HttpResponse response;
        response.outcome = outcome;
        response.error = std::string(error);
        state->Complete(std::move(response));
        return HttpOperation(state);
    };
    std::shared_ptr<const ActiveSettings> settings = impl->CurrentSettings();
    std::optional<HttpUrl> url = ParseHttpUrl(request.url);
    if (!url) {
        // Other schemes ("file:", "ftp:") are not this client's to serve.
        bool httpScheme = request.url.find("://") != std::string::npos &&
                          (ToLowerAscii(request.url.substr(0, 5)) == "http:" ||
                           ToLowerAscii(request.url.substr(0, 6)) == "https:");
        return refuse(httpScheme ? http_error::INVALID_ADDRESS : http_error::UNSAFE_ADDRESS);
    }
    if (!settings->IsAllowed(*url)) {
        return refuse(http_error::UNSAFE_ADDRESS);
    }
    if (!std::all_of(request.headers.begin(), request.headers.end(), IsValidHeader) ||
        request.contentType.find_first_of("\r\n") != std::string::npos) {
        return refuse(http_error::INVALID_HEADER);
    }
    if (request.resultKind == HttpResultKind::File && request.filePath.empty()) {
        return refuse(http_error::WRITE_FAILURE, HttpOutcome::DataProcessingError);
    }
    if (request.method == HttpMethod::Get) {
        request.body.clear();
        request.contentType.clear();
    }
    if (!settings->CanResolve(*url)) {
        // As a failed lookup ends: a well-formed request that found no host.
        HttpResponse unresolved;
        unresolved.sent = true;
        unresolved.error = std::string(http_error::CANNOT_RESOLVE_HOST);
        unresolved.finalUrl = url->ToString();
        if (request.bodyStream) request.bodyStream->End(false);
        state->Complete(std::move(unresolved));
        return HttpOperation(state);
    }

    auto transfer = std::make_unique<Transfer>();
    transfer->state = state;
    transfer->settings = std::move(settings);
    transfer->firstUrl = *url;
    transfer->currentUrl = std::move(*url);
    transfer->request = std::move(request);
    std::weak_ptr<Impl> client = impl;
    state->wake = [client] {
        if (std::shared_ptr<Impl> alive = client.lock()) {
            alive->Wake();
        }
    };
    impl->Enqueue(std::move(transfer));
    return HttpOperation(state);
}

std::size_t HttpClient::ActiveCount() const {
    std::lock_guard lock(impl->mutex);
    return impl->activeCount;
}

}  // namespace engine::net
