// An app for the launcher tests: reports, into the file named by its first argument, what it was
// started with. It reports the handoff code's shape, never its value, and the names of its
// environment variables, never their values, and the descriptors it holds open. The report
// appears whole: it is written beside and renamed into place, so a test that sees the file reads
// all of it.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // Listed before the report is opened, so that its descriptor is not among them.
    std::string descriptors;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const std::string own = std::to_string(::dirfd(folder));
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != own) descriptors += "fd=" + name + "\n";
        }
        ::closedir(folder);
    }
    const std::string partial = std::string(argv[1]) + ".partial";
    std::ofstream report(partial);
    const char* code = std::getenv("ORVEL_EXTRA_handoffCode");
    std::string handoff = code ? code : "";
    auto colon = handoff.find(':');
    report << "argc=" << argc << "\n";
    for (int index = 2; index < argc; ++index) report << "arg=" << argv[index] << "\n";
    report << "present=" << (code != nullptr) << "\n";
    report << "domain=" << (colon == std::string::npos ? "" : handoff.substr(0, colon)) << "\n";
    report << "codeLength=" << (colon == std::string::npos ? 0 : handoff.size() - colon - 1)
           << "\n";
    // The extras of an auth launch carry no secret: their values are reported.
    for (const char* name : {"Category", "Action", "Timestamp"}) {
        const char* value = std::getenv((std::string("ORVEL_EXTRA_") + name).c_str());
        if (value != nullptr) report << "extra " << name << "=" << value << "\n";
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        report << "variable=" << variable.substr(0, variable.find('=')) << "\n";
    }
    report << descriptors;
    report << "end\n";
    report.close();
    if (!report || std::rename(partial.c_str(), argv[1]) != 0) return 1;
    return 0;
}
