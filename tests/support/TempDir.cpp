/*
 * Test helpers over the real file system: a folder made with mkdtemp that is removed with
 * everything in it on destruction, writing and reading files relative to it, a guard that changes
 * the working directory and restores it, and framed, which shows bytes with control characters
 * made visible for failure messages.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fr::test {

TempDir::TempDir() {
    // mkdtemp replaces the six trailing X characters in place, so the pattern string itself
    // becomes the folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "fr-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests make read-only files and folders; give write access back so all can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    // Every error is ignored so that the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::create(std::string_view name, std::string_view bytes) const {
    const auto file = path_ / name;
    // Missing parent folders, such as "sub" for "sub/target.txt", are made first; this overload
    // throws if it cannot make them.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a file that could not be opened is reported here too.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string TempDir::readBack(std::string_view name) const {
    // A missing file reads back as an empty string rather than throwing.
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
    std::error_code ignored;
    // Restoring is best effort; the error is ignored so that the destructor never throws.
    std::filesystem::current_path(previous_, ignored);
}

std::string framed(std::string_view bytes) {
    // Each output line starts with "|" and each LF ends one, so multi-line content shows line by
    // line.
    std::string out = "\n+----\n|";
    for (const char c : bytes) {
        switch (c) {
        case '\r':
            out += "<CR>";
            break;
        case '\n':
            out += "<LF>\n|";
            break;
        case '\t':
            out += "<TAB>";
            break;
        case '\x1a':
            out += "<^Z>";
            break;
        default:
            // Other control bytes become two hex digits, so byte 1 gives "<01>"; bytes at or above
            // 80h pass through unchanged.
            if (static_cast<unsigned char>(c) < 32) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(c));
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out + "\n+----\n";
}

} // namespace fr::test
