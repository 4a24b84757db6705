#include "engine/core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

Result<std::string> RegularFile::Read(const std::filesystem::path& path, std::uint64_t maxBytes,
                                      Links links) {
    // Non-blocking, so that opening a pipe does not wait for a writer; reads of a regular file
    // ignore the flag.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    const int descriptor = ::open(path.c_str(), flags);
    if (descriptor < 0) {
        if (errno == ELOOP && links == Links::Refuse)
            return Failure(path.string() + " is a symbolic link, not a regular file");
        return Failure("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    std::string content;
    std::string failure;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        failure = "cannot read " + path.string() + ": " + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        failure = path.string() + " is not a regular file";
    } else if (std::uint64_t(status.st_size) > maxBytes) {
        failure = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        content.resize(std::size_t(status.st_size));
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t read = ::read(descriptor, content.data() + done, content.size() - done);
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) break;
            done += std::size_t(read);
        }
        // A file that shrank while read is cut short; one that grew is read to its size then.
        if (done != content.size()) failure = "cannot read " + path.string() + " whole";
    }
    ::close(descriptor);
    if (!failure.empty()) return Failure(failure);
    return content;
}

}  // namespace engine
