/*
 * Finds and reads the environment file beside the running program. readStartupConfiguration
 * resolves the program path from /proc/self/exe. findEnvironmentFile looks in the program's folder
 * for its name with extension ENV in any case, and readEnvironmentFile applies at most
 * maxEnvironmentFileSize bytes of it. A failure at any step leaves the configuration as it was.
 */
#include "shell/config/ProgramEnvironmentFile.h"

#include "shell/config/AsciiCase.h"
#include "shell/config/EnvironmentFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fr {
namespace {

/// An open file descriptor, closed when the object goes.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_;
};

bool isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Reads until the limit or end of file, retrying reads interrupted by a signal; a longer file
// yields only its first limit bytes, and a read error discards everything read.
std::optional<std::string> readUpTo(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t got = ::read(fd, bytes.data() + filled, limit - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

// Opened without blocking and checked on the descriptor, not by name: the name may have
// become a FIFO since it was found, and opening a FIFO with no writer would wait forever.
std::optional<std::string> readRegularFilePrefix(const std::filesystem::path& file,
                                                 std::size_t limit) {
    const OpenFile opened(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!opened.isOpen() || !isRegularFile(opened.fd()))
        return std::nullopt;
    return readUpTo(opened.fd(), limit);
}

} // namespace

std::filesystem::path findEnvironmentFile(const std::filesystem::path& programPath) {
    // Example: /usr/bin/fr gives fr.ENV, and prog.bin gives prog.ENV, since replace_extension
    // drops the last extension.
    const std::string wanted = programPath.filename().replace_extension("ENV").string();
    const std::filesystem::path folder =
        programPath.has_parent_path() ? programPath.parent_path() : std::filesystem::path(".");
    std::error_code error;
    std::vector<std::string> matches;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // A failed type check counts as not a regular file; an error reading the folder ends the
        // scan with what was found so far.
        if (sameIgnoringCase(name, wanted) && it->is_regular_file(typeError))
            matches.push_back(name);
    }
    if (matches.empty())
        return {};
    // An exact match wins. Otherwise, of names like fr.env and FR.ENV, the smallest by byte order
    // (FR.ENV) is taken, so the choice does not depend on directory order.
    if (std::ranges::find(matches, wanted) == matches.end())
        return folder / std::ranges::min(matches);
    return folder / wanted;
}

bool readEnvironmentFile(const std::filesystem::path& file, StartupConfig& config,
                         const Charset& charset) {
    const auto bytes = readRegularFilePrefix(file, maxEnvironmentFileSize);
    if (!bytes)
        return false;
    applyEnvironmentFile(*bytes, charset, config);
    return true;
}

bool readEnvironmentFileOf(const std::filesystem::path& programPath, StartupConfig& config,
                           const Charset& charset) {
    const auto file = findEnvironmentFile(programPath);
    return !file.empty() && readEnvironmentFile(file, config, charset);
}

void readStartupConfiguration(StartupConfig& config, const Charset& charset) {
    std::error_code error;
    // The link names the program file itself, so a program started through a symbolic link finds
    // the file beside its target.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        readEnvironmentFileOf(program, config, charset);
}

} // namespace fr
