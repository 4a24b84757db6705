/*
 * Starts Chromium as a child process and drives one page of it with JSON messages over a pair of
 * pipes. Start makes the profile folder, forks, finds the page and attaches to it; the session id
 * it gets is what later page commands carry. Open, Evaluate, TypeInto and WaitForText all go
 * through Command, which writes one message and reads until the answer with the same id arrives.
 * Commands run one at a time, and a failure leaves its reason in lastError.
 */
#include "tests/support/HeadlessChromium.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace test_support {
namespace {

// The base64 SHA-256 of the certificate's SubjectPublicKeyInfo, as Chromium's
// --ignore-certificate-errors-spki-list takes it; empty when the file is not a certificate.
std::string SpkiHash(const std::string& certificatePath) {
    FILE* file = std::fopen(certificatePath.c_str(), "r");
    if (file == nullptr) return {};
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (certificate == nullptr) return {};
    // With a null pointer i2d_X509_PUBKEY allocates the buffer itself, hence the OPENSSL_free once
    // the digest is taken.
    unsigned char* der = nullptr;
    int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
    X509_free(certificate);
    if (length <= 0) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    // Base64 takes 4 characters for each 3 bytes begun, and EVP_EncodeBlock adds a NUL. For the 32
    // bytes of SHA-256 that is 4 * 11 + 1 = 45, and the resize below drops the NUL to leave 44.
    std::string encoded(4 * ((digestLength + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest,
                                  static_cast<int>(digestLength));
    encoded.resize(static_cast<std::size_t>(written));
    return encoded;
}

// Turns text into a quoted JSON string, which also serves as a JavaScript literal, so a quote or
// backslash in a selector does not end the literal early.
std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump();
}

}  // namespace

std::string HeadlessChromium::Executable() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/lib/chromium/chromium"}) {
        if (::access(candidate, X_OK) == 0) return candidate;
    }
    return {};
}

HeadlessChromium::Started HeadlessChromium::Start(const Options& options) {
    Started started;
    std::string executable = Executable();
    if (executable.empty()) {
        started.error = "chromium is not installed (scripts/setup installs it)";
        return started;
    }
    std::string spki = SpkiHash(options.trustedServerCertificate);
    if (spki.empty()) {
        started.error = "cannot read the certificate " + options.trustedServerCertificate;
        return started;
    }
    // The constructor is private, so make_unique cannot be used. From here on an early return
    // destroys the object, which releases whatever it has been given so far.
    std::unique_ptr<HeadlessChromium> browser(new HeadlessChromium());
    browser->deadline = options.deadline;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/orvel-chromium.XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        started.error = "cannot make a profile folder";
        return started;
    }
    browser->profileFolder = folder;

    std::string rules;
    for (const std::string& host : options.loopbackHosts) {
        rules += (rules.empty() ? "MAP " : ",MAP ") + host + " 127.0.0.1";
    }
    std::vector<std::string> arguments = {
        executable,
        "--headless",
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--user-data-dir=" + browser->profileFolder,
        "--remote-debugging-pipe",
        "--host-resolver-rules=" + rules,
        "--ignore-certificate-errors-spki-list=" + spki,
        "about:blank",
    };
    // Chromium's sandbox refuses to run as root; any other user keeps it.
    if (::geteuid() == 0) arguments.insert(arguments.begin() + 1, "--no-sandbox");

    // Index 0 of each pipe is the reading end and index 1 the writing end; the parent keeps
    // commands[1] and answers[0].
    int commands[2];
    int answers[2];
    if (::pipe(commands) != 0 || ::pipe(answers) != 0) {
        started.error = "cannot make the protocol pipes";
        return started;
    }
    browser->child = ::fork();
    if (browser->child == 0) {
        // The protocol pipe is file descriptors 3 (commands in) and 4 (answers out).
        ::dup2(commands[0], 3);
        ::dup2(answers[1], 4);
        // Closes the inherited pipe ends and other descriptors of the test program. If the browser
        // kept a writing end of its own command pipe, it would not see end of input when the
        // parent closes its end.
        for (int descriptor = 5; descriptor < 1024; ++descriptor) ::close(descriptor);
        // Opened after the loop above, which would otherwise close it again.
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        // The pointers refer to the strings in arguments, and execv needs the null pointer to find
        // the end of the list.
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    // The child's ends are closed in the parent by now, so a browser that dies shows up as end of
    // file in ReadMessage.
    browser->toBrowser = commands[1];
    browser->fromBrowser = answers[0];

    // The page opened at start is the one the test drives.
    auto targets = browser->Command("Target.getTargets", nlohmann::json::object(), true);
    // Stays empty when the command fails or no target is a page, and both are reported as a failed
    // start. Were there several pages, the last one listed would be taken.
    std::string targetId;
    if (targets) {
        for (const auto& target : targets->value("targetInfos", nlohmann::json::array())) {
            if (target.value("type", "") == "page") targetId = target.value("targetId", "");
        }
    }
    if (targetId.empty()) {
        started.error = "chromium offers no page: " + browser->lastError;
        return started;
    }
    // In flat mode the page's messages share this pipe and are told apart by their sessionId
    // field. This command goes to the browser itself, as there is no session yet.
    auto attached = browser->Command("Target.attachToTarget",
                                     {{"targetId", targetId}, {"flatten", true}}, true);
    if (!attached || !attached->contains("sessionId")) {
        started.error = "cannot attach to the page: " + browser->lastError;
        return started;
    }
    browser->sessionId = (*attached)["sessionId"];
    browser->Command("Page.enable", nlohmann::json::object());
    started.browser = std::move(browser);
    return started;
}

HeadlessChromium::~HeadlessChromium() {
    if (toBrowser >= 0) ::close(toBrowser);
    if (fromBrowser >= 0) ::close(fromBrowser);
    if (child > 0) {
        ::kill(child, SIGTERM);
        // A browser that does not end on its own within a few seconds is killed.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Reaping sets child to -1, which keeps the SIGKILL below from being sent to a process
            // id that is no longer ours. The 100 tries of 50 ms make about 5 s.
            if (::waitpid(child, nullptr, WNOHANG) == child) {
                child = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    // The profile goes last, since a running browser may still write to it. The error_code form
    // keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!profileFolder.empty()) std::filesystem::remove_all(profileFolder, ignored);
}

// Returns the next whole message, each being ended by a NUL byte. Bytes read past the first NUL
// stay in pending for the next call, so one read may bring half a message or several. Buffered
// messages are handed out before the clock is looked at.
std::optional<nlohmann::json> HeadlessChromium::ReadMessage(
    std::chrono::steady_clock::time_point until) {
    while (true) {
        if (auto end = pending.find('\0'); end != std::string::npos) {
            std::string message = pending.substr(0, end);
            pending.erase(0, end + 1);
            auto parsed = nlohmann::json::parse(message, nullptr, false);
            if (parsed.is_discarded()) continue;
            return parsed;
        }
        // Worked out anew each round, so that many small reads cannot stretch the wait past
        // `until`.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd descriptor{fromBrowser, POLLIN, 0};
        // A time-out or an interrupted poll goes round again, and the check of the time left ends
        // the loop.
        if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        ssize_t read = ::read(fromBrowser, buffer, sizeof buffer);
        if (read <= 0) return std::nullopt;
        pending.append(buffer, static_cast<std::size_t>(read));
    }
}

std::optional<nlohmann::json> HeadlessChromium::Command(const std::string& method,
                                                        nlohmann::json parameters,
                                                        bool browserLevel) {
    int id = nextId++;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(parameters)}};
    if (!browserLevel) message["sessionId"] = sessionId;
    std::string text = message.dump();
    text.push_back('\0');
    // A pipe may take only part of a long message, so writing goes on from where the last write
    // stopped.
    for (std::size_t sent = 0; sent < text.size();) {
        ssize_t written = ::write(toBrowser, text.data() + sent, text.size() - sent);
        if (written <= 0) {
            lastError = "the browser closed its pipe";
            return std::nullopt;
        }
        sent += static_cast<std::size_t>(written);
    }
    auto until = std::chrono::steady_clock::now() + deadline;
    while (auto answer = ReadMessage(until)) {
        // Events have no id and read as -1, which matches no command since ids start at 1. A late
        // answer to a command that had timed out is skipped here too.
        if (answer->value("id", -1) != id) continue;
        if (answer->contains("error")) {
            lastError = method + ": " + (*answer)["error"].dump();
            return std::nullopt;
        }
        return answer->value("result", nlohmann::json::object());
    }
    lastError = method + ": no answer";
    return std::nullopt;
}

bool HeadlessChromium::Open(const std::string& url) {
    auto navigated = Command("Page.navigate", {{"url", url}});
    if (!navigated) return false;
    if (navigated->contains("errorText")) {
        lastError = "navigation to " + url + ": " + (*navigated)["errorText"].get<std::string>();
        return false;
    }
    // The expression is empty until loading is complete and then gives the address, so WaitForText
    // doubles as the wait for the page.
    return !WaitForText("document.readyState === 'complete' ? location.href : ''").empty();
}

std::optional<nlohmann::json> HeadlessChromium::Evaluate(const std::string& expression) {
    auto result =
        Command("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (!result) return std::nullopt;
    if (result->contains("exceptionDetails")) {
        lastError = expression + ": " + (*result)["exceptionDetails"].dump();
        return std::nullopt;
    }
    // An expression whose result carries no value, such as undefined, gives JSON null, which
    // differs from the empty optional of a failure.
    return (*result)["result"].value("value", nlohmann::json());
}

bool HeadlessChromium::TypeInto(const std::string& selector, const std::string& text) {
    auto focused = Evaluate("(() => { const e = document.querySelector(" + Quoted(selector) +
                            "); if (!e) return false; e.focus(); return document.activeElement "
                            "=== e; })()");
    // Input.insertText goes to whatever has the focus, so the script must confirm that the element
    // took it. It gives false for a missing element and for one that cannot be focused.
    if (!focused || *focused != true) {
        lastError = "nothing to type into at " + selector;
        return false;
    }
    return Command("Input.insertText", {{"text", text}}).has_value();
}

// Evaluates the expression about every 50 ms, so it should have no side effects. A failed
// evaluation or a non-string value counts as not ready yet. The last Evaluate has a deadline of
// its own, so with 30 s the whole wait can come close to 60 s.
std::string HeadlessChromium::WaitForText(const std::string& expression) {
    auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        auto value = Evaluate(expression);
        if (value && value->is_string() && !value->get<std::string>().empty()) return *value;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    lastError = "still waiting for " + expression;
    return {};
}

}  // namespace test_support
