/*
 * Reads a file whole and copies a text with every occurrence of a key replaced: the two steps each
 * rewrite program takes for a file before writing it back.
 */
#pragma once

// What the floor programs do to each file: read it whole and put one text for another.

#include <cstddef>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

inline bool readAll(const char* path, std::string& content) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    fstat(fd, &info);
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = read(fd, content.data() + done, content.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // Drops any part of the buffer sized from fstat that reads did not fill, as when the file
    // shrank meanwhile.
    content.resize(done);
    close(fd);
    return true;
}

inline void replaceAll(const std::string& from, std::string_view to, std::string_view key,
                       std::string& out) {
    out.clear();
    std::size_t at = 0;
    // Matches never overlap: after a hit the search resumes past it, so "aa" in "aaa" is replaced
    // once.
    for (std::size_t hit; (hit = from.find(key, at)) != std::string::npos; at = hit + key.size())
        out.append(from, at, hit - at).append(to);
    out.append(from, at);
}

} // namespace bench
