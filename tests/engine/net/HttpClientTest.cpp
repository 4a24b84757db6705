/*
 * Drives HttpClient end to end against two httplib servers run inside the test process on
 * loopback, one speaking TLS with a certificate made for the run and one plain. The fixture binds
 * both to free ports, runs each on its own thread and gives tests settings that lead acme.test
 * names to the TLS port. Handlers record each request in a Seen before they answer, so a test that
 * has awaited its operation can check what the server got as well as what the client reports.
 * Stalling routes hold their handler until Seen::release is set, so tear-down sets it before it
 * stops the servers and joins their threads. Waits go through WaitFor or Await, whose deadline
 * turns a hang into a failure.
 */
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include "engine/core/Log.h"
#include "engine/core/ThreadScheduling.h"
#include "engine/net/HttpBodyStream.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Url.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace engine::net {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// 9 MB in which each 4-byte word holds its own index, so a piece lost, doubled or moved shows.
const std::string& LargeFileBytes() {
    // Built on the first call and shared from then on. Initialising a local static is thread-safe,
    // which matters because server handlers and the test body both call this, and the reference
    // stays valid until the program exits.
    static const std::string bytes = [] {
        // 9 * 1024 * 1024 is 9437184 bytes, so the indexes below run from 0 to 2359295 and no two
        // words are alike.
        std::string made(9u * 1024 * 1024, '\0');
        // Word 1 fills bytes 4 to 7, word 2 bytes 8 to 11. The loop covers the whole string
        // because its size is a multiple of 4.
        for (std::uint32_t word = 0; word < made.size() / 4; ++word)
            std::memcpy(made.data() + std::size_t(word) * 4, &word, 4);
        return made;
    }();
    return bytes;
}

// Upper bound for one wait. Waits return as soon as their condition holds, so a passing test does
// not pay for it; it has to stay well above the longest deliberate delay here, the 2.4 s of /slow.
constexpr auto WATCHDOG = 20s;

// Polls `predicate` until it holds or `deadline` passes; the deadline only guards against a hang.
bool WaitFor(const std::function<bool()>& predicate,
             std::chrono::milliseconds deadline = WATCHDOG) {
    // The steady clock is used so that a change of the system time can neither stretch nor cut the
    // wait.
    auto end = std::chrono::steady_clock::now() + deadline;
    // The predicate is asked before the clock, so it runs at least once even with a zero deadline.
    // A predicate that itself blocks is not interrupted, as the deadline is looked at only between
    // two calls.
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

const HttpResponse& Await(const HttpOperation& operation) {
    // Static because it is returned by reference. Its text equals no error the tests expect, so a
    // hang is not mistaken for one of the connection errors they look for.
    static const HttpResponse UNFINISHED{HttpOutcome::ConnectionError, 0, "(did not finish)"};
    if (!operation.Wait(WATCHDOG)) {
        // ADD_FAILURE rather than an ASSERT macro: those return without a value and so compile
        // only in functions returning void.
        ADD_FAILURE() << "request did not finish";
        return UNFINISHED;
    }
    return operation.Response();
}

// A download of `url` to `target` whose bytes are kept in memory too, run to its end: the answer
// taken from its operation, and the bytes the file holds after.
struct KeptDownload {
    // Kept beside the response so a test can look at what is left in the operation once its
    // response has been taken.
    HttpOperation operation;
    HttpResponse response;
    std::string written;
};

// The file is read only after the operation has ended, so `written` shows the final state on disk.
// It comes out empty when the download left no file, because a stream that failed to open yields
// no characters.
KeptDownload DownloadKeepingBytes(HttpClient& client, const std::string& url,
                                  const fs::path& target) {
    HttpRequest request = HttpRequest::Download(url, target);
    request.keepFileBytes = true;
    KeptDownload kept{client.Send(request), {}, {}};
    // Called for the wait alone; the result is moved out of the operation in the next step rather
    // than read through this reference.
    Await(kept.operation);
    kept.response = kept.operation.TakeResponse();
    std::ifstream file(target, std::ios::binary);
    kept.written.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return kept;
}

// A loopback port where nothing listens: bound and held without listening, so a connection is
// refused there and no other test's server can take the port while it is held.
class RefusingLoopbackPort {
public:
    // The global qualifier is needed because the member of the same name hides the socket function
    // inside the class.
    RefusingLoopbackPort() : socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        // sin_port stays 0 from the value-initialisation above, which asks the kernel to pick a
        // free port; getsockname then tells which one it chose.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname reads this as the size of the buffer and overwrites it with the size of the
        // address, so it cannot be a constant.
        socklen_t length = sizeof(address);
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        // The kernel reports the port in network byte order, while the settings and URLs take the
        // host's.
        port = ntohs(address.sin_port);
    }
    // From here on the port is free for others again, so the object has to live as long as a test
    // counts on the refusal.
    ~RefusingLoopbackPort() { ::close(socket); }
    // A copy would hold the same descriptor, and the second destructor would close a number that
    // may by then belong to another file.
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

    int Port() const { return port; }

private:
    int socket;
    int port = 0;
};

// Runs the command through the shell and holds only for exit status 0. The redirection is appended
// at the end, so in a compound command it would cover just the last part; callers here pass one
// program each.
bool RunCommand(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A test CA and a certificate for *.acme.test signed by it, made once for the whole program.
struct Certificates {
    fs::path folder;
    fs::path caFile;
    fs::path certificate;
    fs::path key;

    // The first caller makes the files and later ones get the same paths, so the openssl runs are
    // paid for once per process.
    static const Certificates& Get() {
        static const Certificates instance = Make();
        return instance;
    }

private:
    static Certificates Make() {
        Certificates made;
        // The process id keeps test programs that run side by side out of each other's folder.
        made.folder = fs::temp_directory_path() / ("net-tests-" + std::to_string(::getpid()));
        fs::create_directories(made.folder);
        // Static so that the exit handler can reach it: std::atexit takes a plain function
        // pointer, which a lambda with captures cannot become. It is also built before the handler
        // is registered, and exit work runs in reverse order, so the path still exists when the
        // handler uses it.
        static fs::path folderToRemove = made.folder;
        std::atexit([] {
            // The overload with an error code is used because an exception leaving an exit handler
            // would end the program through std::terminate.
            std::error_code ignored;
            fs::remove_all(folderToRemove, ignored);
        });
        // These three names are spelled out again in the openssl commands below and have to match
        // them.
        made.caFile = made.folder / "ca.pem";
        made.certificate = made.folder / "server.pem";
        made.key = made.folder / "server.key";
        std::string folder = made.folder.string();
        {
            // The inner scope closes the stream, which flushes the extensions to disk before
            // openssl reads them.
            std::ofstream extensions(made.folder / "server.ext");
            // A wildcard stands for exactly one label: studio.acme.test is covered, acme.test
            // itself is not, hence its own entry.
            extensions << "subjectAltName=DNS:*.acme.test,DNS:acme.test\n"
                          "basicConstraints=CA:FALSE\n"
                          "keyUsage=digitalSignature,keyEncipherment\n"
                          "extendedKeyUsage=serverAuth\n";
        }
        // -nodes leaves the private keys without a passphrase, so neither openssl nor the server
        // has to ask for one.
        const std::string curve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // The order matters: the CA comes first, then the server's key and signing request, then
        // the signature that needs both. The && chain stops at the first step that fails.
        bool ok =
            RunCommand("openssl req -x509" + curve + " -days 2 -subj /CN=net-test-ca -keyout " +
                       folder + "/ca.key -out " + folder + "/ca.pem") &&
            RunCommand("openssl req" + curve + " -subj /CN=acme.test -keyout " + folder +
                       "/server.key -out " + folder + "/server.csr") &&
            RunCommand("openssl x509 -req -days 2 -in " + folder + "/server.csr -CA " + folder +
                       "/ca.pem -CAkey " + folder + "/ca.key -CAcreateserial -extfile " + folder +
                       "/server.ext -out " + folder + "/server.pem");
        // A failure is recorded here once and the paths are returned all the same; SetUp then
        // stops at its is_valid check when the server cannot load its certificate.
        if (!ok) {
            ADD_FAILURE() << "openssl could not make the test certificates";
        }
        return made;
    }
};

// What the servers saw, shared with their handler threads.
struct Seen {
    // Guards `requests` alone. The counters below are atomics, so tests can poll them without
    // taking it.
    std::mutex mutex;
    std::vector<httplib::Request> requests;
    // Counts the times a handler began to stall and is not lowered afterwards, so the second stall
    // within a test is awaited as 2.
    std::atomic<int> stalled{0};
    // Stays true once set, so later calls to the stalling routes in the same test no longer wait.
    std::atomic<bool> release{false};
    // Waited on with a mutex local to each handler, so a notification can fall between a handler's
    // check of `release` and its wait. The 50 ms limit on those waits bounds the delay this costs.
    std::condition_variable released;

    // Called on the server's handler threads, and first thing in each route, so the entry exists
    // before the client can have seen an answer.
    void Record(const httplib::Request& request) {
        std::lock_guard lock(mutex);
        requests.push_back(request);
    }
    // Forgets the requests only; `stalled` and `release` keep their values.
    void Clear() {
        std::lock_guard lock(mutex);
        requests.clear();
    }
    // Returns a copy made under the lock, so a test can go through it while handlers go on
    // recording.
    std::vector<httplib::Request> Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }
};

// The handlers keep references to `seen` and `plainPort`, so both have to outlive the server. The
// port is still 0 when the routes are added and is read only when a redirect is answered, by which
// time it has been bound.
void AddRoutes(httplib::Server& server, Seen& seen, const int& plainPort) {
    server.Get("/text", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Record(request);
        response.set_content("hello from the server", "text/plain");
    });
    // A GET that arrives without a body gets an empty answer, which is how tests see that a body
    // was left out.
    server.Get("/echo", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Record(request);
        response.set_content(request.body, "application/octet-stream");
    });
    server.Post("/echo", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Record(request);
        response.set_content(request.body, "application/octet-stream");
    });
    // The number in the path becomes the status, so /status/404 answers 404. The body is the same
    // for every status and lets tests check that error answers keep theirs.
    server.Get(R"(/status/(\d+))",
               [&seen](const httplib::Request& request, httplib::Response& response) {
                   seen.Record(request);
                   response.status = std::stoi(request.matches[1]);
                   response.set_content("{\"error_code\":\"4011\"}", "application/json");
               });
    server.Get("/redirect/other-host",
               [&seen](const httplib::Request& request, httplib::Response& response) {
                   seen.Record(request);
                   // Without a status argument set_redirect answers 302. The target host falls
                   // under the same wildcard certificate and the same host table entry, so only
                   // the change of host is at play.
                   response.set_redirect("https://b.acme.test/record");
               });
    server.Get("/redirect/outside-the-table",
               [&seen](const httplib::Request& request, httplib::Response& response) {
                   seen.Record(request);
                   // The last two letters before the end are swapped, "tset" for "test", so the
                   // host table entry for acme.test does not match.
                   response.set_redirect("https://studio.acme.tset/record");
               });
    server.Get("/redirect/same-host",
               [&seen](const httplib::Request& request, httplib::Response& response) {
                   seen.Record(request);
                   // A relative target, which the client has to resolve against the address it
                   // asked for.
                   response.set_redirect("/record");
               });
    server.Get("/redirect/plain",
               [&seen, &plainPort](const httplib::Request& request, httplib::Response& response) {
                   seen.Record(request);
                   response.set_redirect("http://127.0.0.1:" + std::to_string(plainPort) + "/text");
               });
    server.Get("/redirect/loop",
               [&seen](const httplib::Request& request, httplib::Response& response) {
                   seen.Record(request);
                   // Leads back to itself every time, so only the client's own limit ends the
                   // chain.
                   response.set_redirect("/redirect/loop");
               });
    server.Post("/redirect/see-other",
                [&seen](const httplib::Request& request, httplib::Response& response) {
                    seen.Record(request);
                    // 303 tells the client to go on with a GET, and /echo then shows whether the
                    // body of the POST came along.
                    response.set_redirect("/echo", 303);
                });
    server.Get("/record", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Record(request);
        response.set_content("recorded", "text/plain");
    });
    server.Get("/file", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Record(request);
        response.set_content(std::string(100000, 'g'), "model/gltf-binary");
    });
    // Several megabytes, each byte telling its place: larger than the pieces a download hands
    // to the disk while it runs.
    server.Get("/file/large",
               [&seen](const httplib::Request& request, httplib::Response& response) {
                   seen.Record(request);
                   response.set_content(LargeFileBytes(), "model/gltf-binary");
               });
    server.Get(
        "/file/truncated", [&seen](const httplib::Request& request, httplib::Response& response) {
            seen.Record(request);
            // Promises more than it sends, then drops the connection.
            response.set_content_provider(100000, "model/gltf-binary",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              // The first call, at offset 0, sends 1000 of the
                                              // 100000 promised bytes. The next comes with offset
                                              // 1000, and returning false makes the server close
                                              // the connection 99000 bytes short.
                                              if (offset > 0) {
                                                  return false;
                                              }
                                              std::string part(1000, 't');
                                              sink.write(part.data(), part.size());
                                              return true;
                                          });
        });
    // 307 and 308 keep the method and the body; the target is the query.
    server.Post(R"(/redirect/keep-body/(\d+))", [&seen](const httplib::Request& request,
                                                        httplib::Response& response) {
        seen.Record(request);
        // `to` arrives percent-decoded, so a whole URL can be passed as one query value, and the
        // status comes from the path.
        response.set_redirect(request.get_param_value("to"), std::stoi(request.matches[1]));
    });
    // Keeps moving: a byte every 200 ms for about 2.4 s, well past a 1 s stall limit.
    server.Get("/slow", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Record(request);
        response.set_chunked_content_provider("application/octet-stream",
                                              [](size_t offset, httplib::DataSink& sink) {
                                                  // The offset counts the bytes written so far, so
                                                  // twelve calls send one byte each and the thirteenth
                                                  // ends the body: 12 times 200 ms gives the 2.4 s.
                                                  if (offset == 12) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  std::this_thread::sleep_for(200ms);
                                                  return sink.write("s", 1);
                                              });
    });
    // Sends the headers and part of the body, then goes silent until released.
    server.Get(
        "/stall/half-way", [&seen](const httplib::Request& request, httplib::Response& response) {
            seen.Record(request);
            response.set_content_provider(100000, "model/gltf-binary",
                                          [&seen](size_t offset, size_t, httplib::DataSink& sink) {
                                              // The same shape as the truncated file, 1000 of
                                              // 100000 bytes, but the second call blocks instead
                                              // of giving up.
                                              if (offset == 0) {
                                                  std::string part(1000, 'h');
                                                  return sink.write(part.data(), part.size());
                                              }
                                              // Raised only after the first part was written, so a
                                              // test that sees the count knows the body had begun.
                                              ++seen.stalled;
                                              // Local to the handler, so several stalled handlers
                                              // do not hold each other up; the state they share is
                                              // the atomic `release`.
                                              std::mutex mutex;
                                              std::unique_lock lock(mutex);
                                              while (!seen.release) {
                                                  seen.released.wait_for(lock, 50ms);
                                              }
                                              // Ends the connection once released, since the rest
                                              // of the promised bytes is not going to be sent.
                                              return false;
                                          });
        });
    server.Get("/stall", [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.Record(request);
        // Nothing has been sent yet at this point, not even the headers, so the client is waiting
        // for the first byte of the answer.
        ++seen.stalled;
        std::mutex mutex;
        std::unique_lock lock(mutex);
        while (!seen.release) {
            seen.released.wait_for(lock, 50ms);
        }
        response.set_content("late", "text/plain");
    });
}

// How many threads of this process run as background work (SCHED_BATCH, the policy field of
// each thread's stat line).
int BackgroundThreadCount() {
    // Reads the kernel's view of each thread, so the count does not depend on what the client says
    // about itself.
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream file(task.path() / "stat");
        std::string line;
        std::getline(file, line);
        // The fields after the name, which sits in parentheses: the state is field 3, the
        // policy field 41.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        // The search for the parenthesis runs from the end because a thread's name may itself hold
        // spaces or parentheses. In "12 (a b) S 1" it is found at index 7, and 2 more skips the
        // space and lands on the S.
        std::string field;
        // Counting starts at 3 because the first word read is field 3, so `index` is the field's
        // number in the whole line. A line that ends early leaves the loop without being counted.
        for (int index = 3; index <= 41 && fields >> field; ++index) {
            if (index == 41 && field == std::to_string(SCHED_BATCH)) ++count;
        }
    }
    return count;
}

// Gives each test its own pair of servers, its own record of requests and an empty download
// folder, so that counts such as "one request seen" start from zero. Tests take their settings
// from TrustingSettings and change what they are about.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Certificates& certificates = Certificates::Get();
        // SSLServer is declared by httplib only when CPPHTTPLIB_OPENSSL_SUPPORT is defined ahead
        // of its header, which is why the macro opens the includes.
        httpsServer = std::make_unique<httplib::SSLServer>(certificates.certificate.c_str(),
                                                           certificates.key.c_str());
        ASSERT_TRUE(httpsServer->is_valid());
        plainServer = std::make_unique<httplib::Server>();
        // Routes are added before the servers run, so no request can meet a half-filled route
        // table.
        AddRoutes(*httpsServer, httpsSeen, plainPort);
        AddRoutes(*plainServer, plainSeen, plainPort);
        // Binding is split from serving so that the port numbers are known here, before any
        // settings or redirect need them.
        httpsPort = httpsServer->bind_to_any_port("127.0.0.1");
        plainPort = plainServer->bind_to_any_port("127.0.0.1");
        ASSERT_GT(httpsPort, 0);
        ASSERT_GT(plainPort, 0);
        // listen_after_bind blocks until the server is stopped, so each server needs a thread.
        httpsThread = std::thread([this] { httpsServer->listen_after_bind(); });
        plainThread = std::thread([this] { plainServer->listen_after_bind(); });
        ASSERT_TRUE(
            WaitFor([this] { return httpsServer->is_running() && plainServer->is_running(); }));

        // Named after the running test and placed inside the certificates' folder, so the exit
        // handler also removes it if a test is cut short.
        downloads = certificates.folder /
                    ("downloads-" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run of the same test in this process may have left, as with
        // repeated runs; tests compare the folder's whole contents.
        fs::remove_all(downloads);
        fs::create_directories(downloads);
    }

    void TearDown() override {
        // This has to come before the stop. A handler still in a stall loop would keep its server
        // from finishing, and the joins below would wait for it without end.
        for (Seen* seen : {&httpsSeen, &plainSeen}) {
            seen->release = true;
            seen->released.notify_all();
        }
        httpsServer->stop();
        plainServer->stop();
        // The threads use the servers through `this`, and destroying a std::thread that was not
        // joined ends the program, so both are joined before the members go.
        httpsThread.join();
        plainThread.join();
        fs::remove_all(downloads);
    }

    // Settings under which the TLS server is reached and its certificate accepted. To be called
    // once SetUp has bound the ports, as `httpsPort` is 0 before that.
    HttpSettings TrustingSettings() const {
        HttpSettings settings;
        settings.caFile = Certificates::Get().caFile.string();
        // The entry covers names below acme.test as well: studio.acme.test, hub.acme.test and
        // files.acme.test all reach this port.
        settings.loopbackHosts = {{"acme.test", httpsPort}};
        return settings;
    }

    // Lists every entry, temporary files included, so an empty result shows that a failed download
    // left neither its target nor a partial file. The order is whatever the directory gives; tests
    // expect one entry at most.
    std::vector<fs::path> DownloadFolderEntries() const {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(downloads)) {
            entries.push_back(entry.path().filename());
        }
        return entries;
    }

    // Declared ahead of the servers, and so destroyed after them, because the servers' handlers
    // hold references to these records and to `plainPort`.
    Seen httpsSeen;
    Seen plainSeen;
    int httpsPort = 0;
    int plainPort = 0;
    std::unique_ptr<httplib::SSLServer> httpsServer;
    std::unique_ptr<httplib::Server> plainServer;
    std::thread httpsThread;
    std::thread plainThread;
    fs::path downloads;
};

TEST_F(HttpClientTest, GetsTextOverVerifiedTlsWithoutLoggingTheAddress) {
    // Made before the client, so that anything logged while the client is set up is caught too.
    LogCapture capture;
    HttpClient client(TrustingSettings());
    HttpOperation operation =
        client.Send(HttpRequest::Get("https://studio.acme.test/text?signature=secret"));
    const HttpResponse& response = Await(operation);
    EXPECT_EQ(response.outcome, HttpOutcome::Success) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.error, "");
    EXPECT_EQ(response.text, "hello from the server");
    // Asked for in lower case although the server sends "Content-Type", so the spelling of a
    // header's name does not decide whether it is found.
    EXPECT_EQ(response.Header("content-type"), "text/plain");
    EXPECT_EQ(response.finalUrl, "https://studio.acme.test/text?signature=secret");
    ASSERT_EQ(httpsSeen.Requests().size(), 1u);
    // No port appears here although the connection went to an arbitrary one: the host table
    // changes where the client connects, not the address it speaks of.
    EXPECT_EQ(httpsSeen.Requests()[0].get_header_value("Host"), "studio.acme.test");
    // The query carries a signature, so even an ordinary line naming the URL would give it away.
    EXPECT_EQ(capture.Text(), "");
}

// The client's transfers run on a thread of its own marked as background work, which ends with the
// client; the thread that made it is left as it was.
TEST_F(HttpClientTest, TransfersRunOnABackgroundThreadOfTheClientsOwn) {
    // Taken as a baseline rather than assumed to be 0, because other background threads may
    // already exist in the process.
    const int before = BackgroundThreadCount();
    {
        HttpClient client(TrustingSettings());
        HttpOperation operation = client.Send(HttpRequest::Get("https://studio.acme.test/text"));
        EXPECT_EQ(Await(operation).text, "hello from the server");
        // Polled because the thread's mark is read from the kernel, apart from anything the
        // finished request tells. Exactly one more thread is expected, not one per request.
        EXPECT_TRUE(WaitFor([&] { return BackgroundThreadCount() == before + 1; }));
        EXPECT_FALSE(ThisThreadIsBackground());
    }
    // A thread's entry under /proc can outlast its end for a moment, so the count is polled here
    // as well.
    EXPECT_TRUE(WaitFor([&] { return BackgroundThreadCount() == before; }));
}

// Each row gives what is sent and what the server must see. An empty content type means no header
// at all rather than a default one, and a GET drops both the body and its type.
TEST_F(HttpClientTest, SendsBodiesRawWithOnlyTheGivenContentType) {
    struct Case {
        HttpMethod method;
        std::string body;
        std::string contentType;
        std::string seenBody;
        // No value means the header must be absent, which differs from a header with an empty
        // value.
        std::optional<std::string> seenContentType;
    };
    // The length is given because the text holds a zero byte: built from the pointer alone the
    // string would stop after "raw ", 4 bytes instead of 12.
    const std::string binary("raw \0\xff bytes", 12);
    const std::vector<Case> cases = {
        {HttpMethod::Post, R"({"client_id":"a b","x":1})", "application/json",
         R"({"client_id":"a b","x":1})", "application/json"},
        {HttpMethod::Post, "", "application/json", "", "application/json"},
        {HttpMethod::Post, binary, "", binary, std::nullopt},
        {HttpMethod::Post, "a=b&c=d", "", "a=b&c=d", std::nullopt},
        {HttpMethod::Get, "ignored", "application/json", "", std::nullopt},
    };
    HttpClient client(TrustingSettings());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        HttpRequest request =
            HttpRequest::Post("https://studio.acme.test/echo", c.body, c.contentType);
        // The request is built as a POST in every row and its method replaced afterwards, so the
        // GET row really carries a body and a type for the client to leave out.
        request.method = c.method;
        HttpOperation operation = client.Send(request);
        const HttpResponse& response = Await(operation);
        ASSERT_EQ(response.outcome, HttpOutcome::Success) << "case " << i << ": " << response.error;
        EXPECT_EQ(response.text, c.seenBody) << "case " << i;
        std::vector<httplib::Request> seen = httpsSeen.Requests();
        // The record is not cleared between rows, so row i expects i + 1 entries; a request sent
        // twice would show here.
        ASSERT_EQ(seen.size(), i + 1);
        EXPECT_EQ(seen.back().method, c.method == HttpMethod::Post ? "POST" : "GET")
            << "case " << i;
        EXPECT_EQ(seen.back().body, c.seenBody) << "case " << i;
        if (c.seenContentType) {
            EXPECT_EQ(seen.back().get_header_value("Content-Type"), *c.seenContentType)
                << "case " << i;
        } else {
            EXPECT_FALSE(seen.back().has_header("Content-Type")) << "case " << i;
        }
    }
}

// An answer with an error status is still an answer: its status and body stay readable, and the
// status line becomes the error text.
TEST_F(HttpClientTest, HttpErrorsKeepTheBodyAndTheStatusLineText) {
    struct Case {
        int status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {404, "HTTP/1.1 404 Not Found"},
        {401, "HTTP/1.1 401 Unauthorized"},
        {500, "HTTP/1.1 500 Internal Server Error"},
    };
    HttpClient client(TrustingSettings());
    for (const Case& c : cases) {
        HttpOperation operation = client.Send(
            HttpRequest::Get("https://hub.acme.test/status/" + std::to_string(c.status)));
        const HttpResponse& response = Await(operation);
        EXPECT_EQ(response.outcome, HttpOutcome::ProtocolError);
        EXPECT_FALSE(response.Succeeded());
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error, c.error);
        EXPECT_EQ(response.text, "{\"error_code\":\"4011\"}");
    }
}

// Each row breaks one thing about a connection that would otherwise work and expects the matching
// fixed text. A client takes its settings when it is made, so each row gets its own.
TEST_F(HttpClientTest, ConnectionFailuresAreSortedWithStableTexts) {
    struct Case {
        std::string name;
        HttpSettings settings;
        std::string url;
        std::string error;
    };
    HttpSettings untrusted = TrustingSettings();
    // Leaves the test's CA out, so nothing vouches for the server's certificate.
    untrusted.caFile.clear();
    // Extra certificates that do not include the test's CA (the system's own, given again).
    HttpSettings otherCa = TrustingSettings();
    otherCa.caFile = "/etc/ssl/certs/ca-certificates.crt";
    // Without this check a missing file could make the row fail for a reason other than the
    // unknown CA.
    ASSERT_TRUE(fs::is_regular_file(otherCa.caFile));
    HttpSettings wrongName = TrustingSettings();
    // Leads the name to the same TLS server, whose certificate is issued by an accepted CA but
    // names only acme.test and the names below it. What remains to fail is the comparison of
    // names.
    wrongName.loopbackHosts["other.example"] = httpsPort;
    // A port held by the test where nothing listens.
    RefusingLoopbackPort closedPort;
    HttpSettings closed = TrustingSettings();
    closed.loopbackHosts = {{"acme.test", closedPort.Port()}};
    // The host table alone resolves, so the test asks no resolver of the machine.
    HttpSettings tableOnly = TrustingSettings();
    tableOnly.loopbackHostsOnly = true;
    const std::vector<Case> cases = {
        {"unresolvable", tableOnly, "https://nothing.invalid/text",
         "Cannot resolve destination host"},
        {"untrusted certificate", untrusted, "https://studio.acme.test/text",
         "Unable to complete SSL connection"},
        {"certificate of a CA the extra certificates leave out", otherCa,
         "https://studio.acme.test/text", "Unable to complete SSL connection"},
        {"certificate for another name", wrongName, "https://other.example/text",
         "Unable to complete SSL connection"},
        {"nothing listening", closed, "https://studio.acme.test/text",
         "Cannot connect to destination host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(c.settings);
        HttpOperation operation = client.Send(HttpRequest::Get(c.url));
        const HttpResponse& response = Await(operation);
        EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError) << c.name;
        EXPECT_EQ(response.error, c.error) << c.name;
        // No HTTP answer was received in any of these rows, so there is no status to report.
        EXPECT_EQ(response.status, 0) << c.name;
    }
    // The TLS rows do reach the server's port, yet the handshake ends before a request is sent, so
    // no handler ran.
    EXPECT_TRUE(httpsSeen.Requests().empty());
}

// Plain HTTP needs both the setting and an address that is loopback by its own spelling. Other
// schemes are refused even with the setting on.
TEST_F(HttpClientTest, PlainHttpOnlyToLoopbackAndOnlyWhenAllowed) {
    struct Case {
        bool allowPlainHttp;
        std::string url;
        bool served;
    };
    const std::string plain = "http://127.0.0.1:" + std::to_string(plainPort);
    const std::vector<Case> cases = {
        {false, plain + "/text", false},
        {true, plain + "/text", true},
        {true, "http://localhost:" + std::to_string(plainPort) + "/text", true},
        {true, "http://studio.acme.test:" + std::to_string(plainPort) + "/text", false},
        {true, "file:///etc/hostname", false},
        {true, "ftp://127.0.0.1:" + std::to_string(plainPort) + "/text", false},
    };
    for (const Case& c : cases) {
        HttpSettings settings = TrustingSettings();
        settings.allowPlainHttpToLoopback = c.allowPlainHttp;
        // Points the name at the plain server, so the request would arrive if it were let through.
        // The row is therefore refused because of how the address reads, not because nothing
        // answers there.
        settings.loopbackHosts["studio.acme.test"] = plainPort;
        HttpClient client(settings);
        // Plain requests pile up over the rows, so each one is judged by the difference it makes.
        std::size_t before = plainSeen.Requests().size();
        HttpOperation operation = client.Send(HttpRequest::Get(c.url));
        const HttpResponse& response = Await(operation);
        if (c.served) {
            EXPECT_EQ(response.outcome, HttpOutcome::Success) << c.url << ": " << response.error;
            EXPECT_EQ(plainSeen.Requests().size(), before + 1) << c.url;
        } else {
            EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError) << c.url;
            EXPECT_EQ(response.error, "Unsafe address refused") << c.url;
            EXPECT_EQ(plainSeen.Requests().size(), before) << c.url;
        }
    }
}

// With loopbackHostsOnly set, a name outside the table ends like a failed lookup, whether it is
// the first address or the target of a redirect. The row acme.test.example shows that a table name
// must end the host, not merely begin it.
TEST_F(HttpClientTest, WithTheHostTableAloneOtherNamesFailAsUnresolvedOnEveryHop) {
    struct Case {
        std::string url;
        std::string error;  // empty: served
    };
    const std::string plain = std::to_string(plainPort);
    const std::vector<Case> cases = {
        {"https://studio.acme.test/text", ""},
        {"https://studio.acme.tset/text", "Cannot resolve destination host"},
        {"https://acme.test.example/text", "Cannot resolve destination host"},
        {"https://a.acme.test/redirect/outside-the-table", "Cannot resolve destination host"},
        // Addresses and "localhost" need no lookup.
        {"http://127.0.0.1:" + plain + "/text", ""},
        {"http://localhost:" + plain + "/text", ""},
    };
    HttpSettings settings = TrustingSettings();
    settings.loopbackHostsOnly = true;
    settings.allowPlainHttpToLoopback = true;
    HttpClient client(settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared so that the count at the end of the loop belongs to this row alone.
        httpsSeen.Clear();
        HttpOperation operation = client.Send(HttpRequest::Get(c.url));
        const HttpResponse& response = Await(operation);
        if (c.error.empty()) {
            EXPECT_EQ(response.outcome, HttpOutcome::Success) << response.error;
            continue;
        }
        // As a lookup that failed: sent, no answer, the usual text.
        EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError);
        EXPECT_EQ(response.error, c.error);
        EXPECT_TRUE(response.sent);
        EXPECT_EQ(response.status, 0);
        // In the redirect row the first hop is served and recorded before the second fails, which
        // gives 1; the other failing rows reach no server and give 0.
        bool redirected = c.url.find("/redirect/") != std::string::npos;
        EXPECT_EQ(httpsSeen.Requests().size(), redirected ? 1u : 0u);
    }
}

// The header is dropped when the host changes and kept when it does not, while a header without
// credentials travels along in both cases.
TEST_F(HttpClientTest, AuthorizationStaysWithTheFirstHostAcrossRedirects) {
    struct Case {
        std::string path;
        std::string finalHost;
        bool authorizationKept;
    };
    const std::vector<Case> cases = {
        {"/redirect/same-host", "a.acme.test", true},
        {"/redirect/other-host", "b.acme.test", false},
    };
    HttpClient client(TrustingSettings());
    for (const Case& c : cases) {
        httpsSeen.Clear();
        HttpRequest request = HttpRequest::Get("https://a.acme.test" + c.path);
        // X-Other is the counterpart: it shows that the client picks out Authorization rather than
        // dropping all headers.
        request.headers = {{"Authorization", "Bearer token-value"}, {"X-Other", "kept"}};
        HttpOperation operation = client.Send(request);
        const HttpResponse& response = Await(operation);
        ASSERT_EQ(response.outcome, HttpOutcome::Success) << c.path << ": " << response.error;
        EXPECT_EQ(response.text, "recorded");
        EXPECT_EQ(response.finalUrl, "https://" + c.finalHost + "/record");
        std::vector<httplib::Request> seen = httpsSeen.Requests();
        // Entry 0 is the redirecting route and entry 1 is /record, so the two hops can be
        // compared.
        ASSERT_EQ(seen.size(), 2u) << c.path;
        EXPECT_EQ(seen[0].get_header_value("Authorization"), "Bearer token-value");
        EXPECT_EQ(seen[1].get_header_value("Host"), c.finalHost) << c.path;
        EXPECT_EQ(seen[1].has_header("Authorization"), c.authorizationKept) << c.path;
        EXPECT_EQ(seen[1].get_header_value("X-Other"), "kept") << c.path;
    }
}

// The target of a redirect goes through the same checks as an address given to Send, and a chain
// of redirects is cut at a limit.
TEST_F(HttpClientTest, RedirectsAreCheckedLikeFirstAddresses) {
    HttpSettings settings = TrustingSettings();
    HttpClient client(settings);

    // The redirect leads to the plain server on loopback, which these settings do not allow
    // because they leave allowPlainHttpToLoopback unset.
    HttpOperation toPlain = client.Send(HttpRequest::Get("https://a.acme.test/redirect/plain"));
    EXPECT_EQ(Await(toPlain).error, "Unsafe address refused");
    // The refusal comes before any connection to the target is used: the plain server recorded
    // nothing.
    EXPECT_TRUE(plainSeen.Requests().empty());

    HttpOperation loop = client.Send(HttpRequest::Get("https://a.acme.test/redirect/loop"));
    EXPECT_EQ(Await(loop).outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(Await(loop).error, "Redirect limit exceeded");

    // 303 after a POST continues as a GET without the body.
    httpsSeen.Clear();
    HttpOperation seeOther = client.Send(
        HttpRequest::Post("https://a.acme.test/redirect/see-other", "payload", "text/plain"));
    EXPECT_EQ(Await(seeOther).outcome, HttpOutcome::Success) << Await(seeOther).error;
    std::vector<httplib::Request> seen = httpsSeen.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // The content type describes the body, so it has to go together with it.
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].body, "");
    EXPECT_FALSE(seen[1].has_header("Content-Type"));
}

// After a success the folder holds exactly the target, and after a failure it holds nothing, so a
// file under the final name is a whole one.
TEST_F(HttpClientTest, DownloadsAppearOnlyWhenComplete) {
    HttpClient client(TrustingSettings());
    fs::path target = downloads / "model.glb";

    HttpOperation done = client.Send(HttpRequest::Download("https://files.acme.test/file", target));
    const HttpResponse& response = Await(done);
    ASSERT_EQ(response.outcome, HttpOutcome::Success) << response.error;
    EXPECT_EQ(response.filePath, target);
    // The bytes go to the file alone unless keepFileBytes asks for them in memory too.
    EXPECT_EQ(response.text, "");
    EXPECT_EQ(fs::file_size(target), 100000u);
    EXPECT_EQ(DownloadFolderEntries(), std::vector<fs::path>{"model.glb"});
    // Removed so that the failures below can demand an empty folder.
    fs::remove(target);

    struct Failure {
        std::string path;
        HttpOutcome outcome;
    };
    // The first failure is a complete answer with an error status, whose body must not end up in
    // the file; the second breaks off after part of the file has arrived.
    for (const Failure& failure : {Failure{"/status/404", HttpOutcome::ProtocolError},
                                   Failure{"/file/truncated", HttpOutcome::ConnectionError}}) {
        HttpOperation failed =
            client.Send(HttpRequest::Download("https://files.acme.test" + failure.path, target));
        EXPECT_EQ(Await(failed).outcome, failure.outcome)
            << failure.path << ": " << Await(failed).error;
        EXPECT_TRUE(DownloadFolderEntries().empty()) << failure.path;
    }

    // The folder for the target does not exist and is not created, so the trouble is local: the
    // outcome is about writing data, not about the connection.
    HttpOperation noFolder = client.Send(
        HttpRequest::Download("https://files.acme.test/file", downloads / "missing" / "x.glb"));
    EXPECT_EQ(Await(noFolder).outcome, HttpOutcome::DataProcessingError);
    EXPECT_EQ(Await(noFolder).error, "Failed to write data");
}

// A download holds its temporary file locked from creation to rename: the cache's clean-up tells
// a live download from a killed one's leftover by that lock alone.
TEST_F(HttpClientTest, ADownloadHoldsItsTemporaryFileLockedUntilItEnds) {
    HttpClient client(TrustingSettings());
    HttpOperation download = client.Send(
        HttpRequest::Download("https://files.acme.test/stall/half-way", downloads / "x.glb"));
    // The server stalls once it has sent the first part; the client opens its file when that
    // part arrives.
    ASSERT_TRUE(WaitFor([&] { return DownloadFolderEntries().size() == 1; }));
    const std::vector<fs::path> entries = DownloadFolderEntries();
    // rfind with start position 0 can match only at the beginning, so this checks that the
    // temporary name is the target's name with a suffix.
    EXPECT_EQ(entries[0].string().rfind("x.glb.part-", 0), 0u) << entries[0];
    // A flock lock belongs to one opening of the file, so a second open, even in the same process,
    // competes with the writer's. Reading access is enough to ask for an exclusive lock.
    const int descriptor = ::open((downloads / entries[0]).c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // The writer locks the file a moment after creating it: a lock the test gets in that
    // moment is given back at once, and the test tries again.
    int blocked = 0;
    EXPECT_TRUE(WaitFor([&] {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            ::flock(descriptor, LOCK_UN);
            return false;
        }
        // Saved at once, since a later call could overwrite errno. Any failure ends the wait, and
        // the check below then tells a held lock from other errors.
        blocked = errno;
        return true;
    })) << "held by its writer";
    EXPECT_EQ(blocked, EWOULDBLOCK);
    download.Abort();
    // The transfer winds down on its own thread, so the folder is looked at only once the client
    // counts no active transfer.
    EXPECT_TRUE(WaitFor([&] { return client.ActiveCount() == 0; }));
    ::close(descriptor);
    EXPECT_TRUE(DownloadFolderEntries().empty());
}

// Giving up a request, by Abort or by letting its operation go out of scope, frees the transfer
// while the server is still silent, and the client stays usable.
TEST_F(HttpClientTest, AbortingOrDroppingAnOperationEndsItsTransferPromptly) {
    HttpClient client(TrustingSettings());

    HttpOperation aborted = client.Send(HttpRequest::Get("https://studio.acme.test/stall"));
    // Waits until the handler is stalling, so the abort meets a request that is in progress and
    // not one still being connected.
    ASSERT_TRUE(WaitFor([&] { return httpsSeen.stalled == 1; }));
    EXPECT_FALSE(aborted.IsDone());
    aborted.Abort();
    // Checked without waiting: Abort itself completes the operation, while the transfer behind it
    // may take a moment longer, which is why ActiveCount is polled.
    EXPECT_TRUE(aborted.IsDone());
    EXPECT_EQ(aborted.Response().outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(aborted.Response().error, "Request aborted");
    EXPECT_TRUE(WaitFor([&] { return client.ActiveCount() == 0; }));

    {
        // The block sets the operation's lifetime; leaving it without a call to Abort is what is
        // being tested.
        HttpOperation dropped =
            client.Send(HttpRequest::Download("https://studio.acme.test/stall", downloads / "x"));
        // The count stands at 2 because the first stall has been counted already; its handler is
        // still held, since nothing has been released.
        ASSERT_TRUE(WaitFor([&] { return httpsSeen.stalled == 2; }));
        EXPECT_EQ(client.ActiveCount(), 1u);
    }
    EXPECT_TRUE(WaitFor([&] { return client.ActiveCount() == 0; }));
    EXPECT_TRUE(DownloadFolderEntries().empty());

    // The client still serves requests afterwards.
    HttpOperation after = client.Send(HttpRequest::Get("https://studio.acme.test/text"));
    EXPECT_EQ(Await(after).outcome, HttpOutcome::Success);
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsWhatIsInFlight) {
    // Held by pointer so that the test chooses the moment of destruction while the operation lives
    // on.
    auto client = std::make_unique<HttpClient>(TrustingSettings());
    HttpOperation operation = client->Send(HttpRequest::Get("https://studio.acme.test/stall"));
    ASSERT_TRUE(WaitFor([&] { return httpsSeen.stalled == 1; }));
    client.reset();
    // The operation can still be read after its client is gone. It must be done here without
    // further waiting, as no client is left to complete it.
    ASSERT_TRUE(operation.IsDone());
    EXPECT_EQ(operation.Response().error, "Request aborted");
}

// The stalled request keeps its transfer open while the second one starts and finishes, so one
// silent server cannot hold up the rest.
TEST_F(HttpClientTest, RequestsRunConcurrently) {
    HttpClient client(TrustingSettings());
    HttpOperation stalled = client.Send(HttpRequest::Get("https://studio.acme.test/stall"));
    ASSERT_TRUE(WaitFor([&] { return httpsSeen.stalled == 1; }));
    HttpOperation quick = client.Send(HttpRequest::Get("https://studio.acme.test/text"));
    EXPECT_EQ(Await(quick).outcome, HttpOutcome::Success);
    // Shows that the quick answer really overtook the other and did not follow its end.
    EXPECT_FALSE(stalled.IsDone());
    httpsSeen.release = true;
    httpsSeen.released.notify_all();
    EXPECT_EQ(Await(stalled).text, "late");
}

// 307 and 308 ask for the body to be sent again, which the client does only where scheme, host and
// port stay the same.
TEST_F(HttpClientTest, APostBodyNeverFollowsARedirectToAnotherOrigin) {
    struct Case {
        int status;
        std::string to;
        bool followed;
    };
    const std::vector<Case> cases = {
        {307, "https://b.acme.test/echo", false},
        {308, "https://b.acme.test/echo", false},
        // The same host on another port is another origin.
        {307, "https://a.acme.test:8443/echo", false},
        {308, "/echo", true},
        {307, "https://a.acme.test/echo", true},
    };
    HttpClient client(TrustingSettings());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " to " + c.to);
        httpsSeen.Clear();
        HttpRequest request =
            HttpRequest::Post("https://a.acme.test/redirect/keep-body/" + std::to_string(c.status) +
                                  "?to=" + PercentEncode(c.to),
                              R"({"refresh_token":"secret-refresh"})", "application/json");
        HttpOperation operation = client.Send(request);
        const HttpResponse& response = Await(operation);
        std::vector<httplib::Request> seen = httpsSeen.Requests();
        if (c.followed) {
            EXPECT_EQ(response.outcome, HttpOutcome::Success) << response.error;
            // The echo gives the body back, which proves it was sent a second time after the
            // redirect.
            EXPECT_EQ(response.text, R"({"refresh_token":"secret-refresh"})");
            ASSERT_EQ(seen.size(), 2u);
            EXPECT_EQ(seen[1].method, "POST");
        } else {
            EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError);
            EXPECT_EQ(response.error, "Redirect to another origin refused");
            // The one entry is the redirecting route itself.
            EXPECT_EQ(seen.size(), 1u) << "the other origin got nothing";
        }
    }
}

TEST_F(HttpClientTest, ASilentPeerEndsAsATimeoutWhileASlowOneIsNotCut) {
    HttpSettings settings = TrustingSettings();
    // The limit applies to silence, not to the whole transfer: /slow takes 2.4 s but pauses for
    // just 200 ms at a time, so it passes.
    settings.stallTimeoutSeconds = 1;
    HttpClient client(settings);

    HttpOperation silent = client.Send(HttpRequest::Get("https://studio.acme.test/stall"));
    EXPECT_EQ(Await(silent).outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(Await(silent).error, "Request timeout");

    // A download that stops half-way leaves nothing behind.
    HttpOperation halfWay = client.Send(
        HttpRequest::Download("https://files.acme.test/stall/half-way", downloads / "x.glb"));
    EXPECT_EQ(Await(halfWay).outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(Await(halfWay).error, "Request timeout");
    // Both requests reached their stall, so the timeouts came from a silent server and not from a
    // failed connection.
    EXPECT_EQ(httpsSeen.stalled, 2);
    EXPECT_TRUE(DownloadFolderEntries().empty());

    HttpOperation slow =
        client.Send(HttpRequest::Download("https://files.acme.test/slow", downloads / "slow"));
    ASSERT_EQ(Await(slow).outcome, HttpOutcome::Success) << Await(slow).error;
    // One byte for each of the twelve writes: the transfer went on to its end.
    EXPECT_EQ(fs::file_size(downloads / "slow"), 12u);
}

TEST_F(HttpClientTest, AServerThatNeverCompletesTheHandshakeEndsAsATimeout) {
    // Listens and accepts (the kernel does), but never speaks TLS.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Connections complete in the kernel's queue although nothing here calls accept, so the client
    // connects and then waits for a handshake that gets no reply.
    ASSERT_EQ(::listen(listener, 4), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    HttpSettings settings = TrustingSettings();
    settings.loopbackHosts = {{"acme.test", ntohs(address.sin_port)}};
    settings.connectTimeoutSeconds = 1;
    // Set far beyond the watchdog, so only the connect limit of 1 s can end the request in time.
    // This pins the handshake to that limit.
    settings.stallTimeoutSeconds = 3600;
    HttpClient client(settings);
    HttpOperation operation = client.Send(HttpRequest::Get("https://studio.acme.test/text"));
    const HttpResponse& response = Await(operation);
    ::close(listener);
    EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(response.error, "Request timeout");
}

// With keepFileBytes the same bytes are found in the file and in the response, and taking the
// response leaves the operation with none of them.
TEST_F(HttpClientTest, AKeptDownloadGivesBackExactlyTheBytesInPlace) {
    HttpClient client(TrustingSettings());
    fs::path target = downloads / "model.glb";
    KeptDownload done = DownloadKeepingBytes(client, "https://files.acme.test/file", target);
    ASSERT_EQ(done.response.outcome, HttpOutcome::Success) << done.response.error;
    EXPECT_EQ(done.written.size(), 100000u);
    EXPECT_EQ(done.response.text, done.written);
    EXPECT_EQ(done.operation.Response().text, "") << "taken, not copied";
    fs::remove(target);

    // A download that breaks off keeps nothing, in memory or on disk.
    KeptDownload failed =
        DownloadKeepingBytes(client, "https://files.acme.test/file/truncated", target);
    EXPECT_EQ(failed.response.outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(failed.response.text, "");
    EXPECT_TRUE(DownloadFolderEntries().empty());
}

// A file of many megabytes, written to the disk piece by piece while it arrives, is the same
// bytes in the same order in the file and in memory.
TEST_F(HttpClientTest, ALargeDownloadArrivesWholeInTheFileAndInMemory) {
    HttpClient client(TrustingSettings());
    KeptDownload done =
        DownloadKeepingBytes(client, "https://files.acme.test/file/large", downloads / "large.glb");
    ASSERT_EQ(done.response.outcome, HttpOutcome::Success) << done.response.error;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, 9 MB
    // each; the length alone is shown instead.
    EXPECT_TRUE(done.written == LargeFileBytes()) << done.written.size() << " bytes written";
    EXPECT_TRUE(done.response.text == LargeFileBytes())
        << done.response.text.size() << " bytes kept";
    EXPECT_EQ(DownloadFolderEntries(), std::vector<fs::path>{"large.glb"});
}

// A streamed answer is read in pieces on another thread while it arrives: a success gives every
// byte in order and ends complete; an error answer keeps its body as the text and a broken-off
// one keeps nothing, and either way a reader waiting on the stream is let go.
TEST_F(HttpClientTest, AStreamedBodyIsReadWhileItArrivesAndEndsWithTheAnswer) {
    HttpClient client(TrustingSettings());
    struct Case {
        const char* path;
        HttpOutcome outcome;
        bool complete;
        std::string text;
    };
    for (const Case& c :
         {Case{"/file/large", HttpOutcome::Success, true, ""},
          Case{"/status/404", HttpOutcome::ProtocolError, false, "{\"error_code\":\"4011\"}"},
          Case{"/file/truncated", HttpOutcome::ConnectionError, false, ""}}) {
        SCOPED_TRACE(c.path);
        HttpRequest request = HttpRequest::Get(std::string("https://files.acme.test") + c.path);
        // The stream is shared: the test reads from it through its own request while the transfer
        // fills it.
        request.bodyStream = std::make_shared<HttpBodyStream>();
        HttpOperation operation = client.Send(request);
        std::string read;
        HttpBodyStream::Read last = HttpBodyStream::Read::Bytes;
        // Much smaller than the large file, which therefore takes at least 95 reads and exercises
        // the offsets between them.
        std::uint8_t piece[100000];
        while (last == HttpBodyStream::Read::Bytes) {
            std::size_t copied = 0;
            // The offset is the number of bytes read so far, so each call carries on where the
            // last one stopped. `copied` tells how much of the buffer was filled, which may be
            // less than its size.
            last = request.bodyStream->ReadAt(read.size(), piece, copied);
            if (last == HttpBodyStream::Read::Bytes)
                read.append(reinterpret_cast<const char*>(piece), copied);
        }
        const HttpResponse& response = Await(operation);
        EXPECT_EQ(response.outcome, c.outcome) << response.error;
        // A streamed success leaves the text empty, as its bytes went to the stream; an error body
        // goes to the text instead.
        EXPECT_EQ(response.text, c.text);
        EXPECT_EQ(last, c.complete ? HttpBodyStream::Read::End : HttpBodyStream::Read::Broken);
        // How much of a broken-off body was handed out before the break depends on timing, so the
        // bytes are compared only for the complete one.
        if (c.complete) EXPECT_TRUE(read == LargeFileBytes()) << read.size() << " bytes read";
    }
}

// A download to a file hands its body to a stream as well, which ends as soon as the last byte
// is written, before the file is synced and renamed into place (its reader need not wait for the
// disk); an error answer or a broken-off body ends it broken, with no file left.
TEST_F(HttpClientTest, AFileDownloadsStreamEndsWithItsBodyBeforeTheFileIsInPlace) {
    HttpClient client(TrustingSettings());
    struct Case {
        const char* path;
        HttpOutcome outcome;
        bool complete;
    };
    for (const Case& c : {Case{"/file/large", HttpOutcome::Success, true},
                          Case{"/status/404", HttpOutcome::ProtocolError, false},
                          Case{"/file/truncated", HttpOutcome::ConnectionError, false}}) {
        SCOPED_TRACE(c.path);
        const fs::path target = downloads / "streamed.glb";
        HttpRequest request =
            HttpRequest::Download(std::string("https://files.acme.test") + c.path, target);
        auto stream = request.bodyStream = std::make_shared<HttpBodyStream>();
        // Filled on the transfer thread and read by the test after Await has returned.
        struct Ended {
            int calls = 0;
            bool complete = false;
            bool fileInPlace = false;
        };
        // Shared and captured by value along with the path, so the callback has what it needs even
        // if the test leaves this round early.
        auto ended = std::make_shared<Ended>();
        // Runs on the transfer thread, which renames the file only after it returns.
        stream->WhenEnded([ended, target](bool complete) {
            // Counted to show that the end is reported once, and not again when the file has been
            // put in place.
            ++ended->calls;
            ended->complete = complete;
            ended->fileInPlace = fs::exists(target);
        });
        // Sent only after the callback is registered, so the callback sees the folder as it is
        // when the body ends.
        HttpOperation operation = client.Send(request);
        const HttpResponse& response = Await(operation);
        EXPECT_EQ(response.outcome, c.outcome) << response.error;
        EXPECT_EQ(ended->calls, 1);
        EXPECT_EQ(ended->complete, c.complete);
        // The file is absent at the end of the stream in every row; for the complete one the next
        // check then finds it in place.
        EXPECT_FALSE(ended->fileInPlace);
        EXPECT_EQ(fs::exists(target), c.complete);
        const std::string streamed = stream->TakeBytes();
        if (c.complete) {
            EXPECT_TRUE(streamed == LargeFileBytes()) << streamed.size() << " bytes streamed";
            std::ifstream file(target, std::ios::binary);
            const std::string written{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
            EXPECT_TRUE(written == LargeFileBytes()) << written.size() << " bytes written";
        } else {
            // Even the 1000 bytes that arrived before the break are not given out afterwards.
            EXPECT_TRUE(streamed.empty());
        }
        // Removing a file that does not exist is no error here, so the failing rows need no case
        // of their own.
        fs::remove(target);
        EXPECT_TRUE(DownloadFolderEntries().empty());
    }
    // Asked for after the end, the callback runs at once with how the stream ended.
    HttpBodyStream done;
    done.End(true);
    bool completeAtOnce = false;
    // Capturing the local by reference works because the stream has ended already and the callback
    // runs within this call.
    done.WhenEnded([&](bool complete) { completeAtOnce = complete; });
    EXPECT_TRUE(completeAtOnce);
}

TEST_F(HttpClientTest, DownloadsAreReadableByTheirOwnerOnly) {
    // With the mask at 0 the system takes no permission bits away, so the file shows exactly the
    // mode the client asked for. The mask belongs to the whole process, hence it is put back as
    // soon as the download is over.
    mode_t previous = ::umask(0);
    HttpClient client(TrustingSettings());
    HttpOperation operation =
        client.Send(HttpRequest::Download("https://files.acme.test/file", downloads / "m.glb"));
    const HttpResponse& response = Await(operation);
    ::umask(previous);
    ASSERT_EQ(response.outcome, HttpOutcome::Success) << response.error;
    // An exact comparison, so access for the group or for others would fail it, and so would an
    // execute bit.
    EXPECT_EQ(fs::status(downloads / "m.glb").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// The rows are a value with a line break, which would start a header line of its own, a name with
// a space and an empty name.
TEST_F(HttpClientTest, RefusesHeadersThatCouldSmuggleLines) {
    HttpClient client(TrustingSettings());
    for (HttpHeader header : {HttpHeader{"X-Bad", "a\r\nInjected: yes"},
                              HttpHeader{"Bad Name", "v"}, HttpHeader{"", "v"}}) {
        HttpRequest request = HttpRequest::Get("https://studio.acme.test/text");
        request.headers = {header};
        HttpOperation operation = client.Send(request);
        // Checked straight after Send without any wait: such a request is turned down before a
        // transfer starts, and the empty record at the end confirms that none reached the server.
        ASSERT_TRUE(operation.IsDone());
        EXPECT_EQ(operation.Response().error, "Invalid request header");
    }
    EXPECT_TRUE(httpsSeen.Requests().empty());
}

}  // namespace
}  // namespace engine::net
