#include "engine/filelist/BuildFileList.h"

#include "engine/filelist/Wildcard.h"
#include "engine/state/FileClock.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fr {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

struct SplitMask {
    std::string directory; // "" or ending in "/"
    std::string pattern;
};

SplitMask splitMask(std::string_view mask) {
    const auto slash = mask.rfind('/');
    if (slash == std::string_view::npos)
        return {"", std::string(mask)};
    return {std::string(mask.substr(0, slash + 1)), std::string(mask.substr(slash + 1))};
}

/// Takes `name` into MFQ when it is a regular file or a link to one, looking at its status.
bool describeEntry(int dirFd, const char* name, FileListRecord& record) {
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    record.isLink = S_ISLNK(st.st_mode);
    if (record.isLink && fstatat(dirFd, name, &st, 0) != 0)
        return false;
    // The folder gave the link's inode, not its file's.
    if (record.isLink)
        record.listedInode = 0;
    if (!S_ISREG(st.st_mode))
        return false;
    record.NAME = name;
    return true;
}

bool mayBeRegular(unsigned char type) {
    return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
}

bool isListable(const char* name, unsigned char type, const WildcardPattern& pattern) {
    return name[0] != '.' && mayBeRegular(type) && pattern.match(name);
}

struct MatchingName {
    std::string name;
    unsigned char type;
    ino_t inode;
};

// The names the pattern selects; the hidden ones go to `listing`, which the run uses instead
// of reading the folder again.
std::vector<MatchingName> matchingNames(DIR* dir, const WildcardPattern& pattern,
                                        FolderListing& listing) {
    std::vector<MatchingName> names;
    while (const dirent* entry = readdir(dir)) {
        if (isListable(entry->d_name, entry->d_type, pattern))
            names.push_back({entry->d_name, entry->d_type, entry->d_ino});
        else if (entry->d_name[0] == '.' && std::strcmp(entry->d_name, ".") != 0 &&
                 std::strcmp(entry->d_name, "..") != 0)
            listing.hiddenNames.emplace_back(entry->d_name);
    }
    return names;
}

// Reads the names of the whole folder, noting what the run needs of it.
std::vector<MatchingName> readFolder(DIR* dir, const WildcardPattern& pattern, FileList& list) {
    FolderListing listing;
    listing.listedAt = fileClockSeconds();
    std::vector<MatchingName> names = matchingNames(dir, pattern, listing);
    struct stat folder {};
    if (fstat(dirfd(dir), &folder) == 0) {
        listing.device = folder.st_dev;
        listing.inode = folder.st_ino;
    }
    list.setListing(std::move(listing));
    return names;
}

/// The records of the names: a name that the directory says is a regular file is taken as
/// it stands; links and names of unknown kind are looked at, in a few threads when there
/// are many, as their status calls are then most of the listing's time. Names that are not
/// regular files stay undescribed (empty NAME).
std::vector<FileListRecord> describeAll(int dirFd, const std::vector<MatchingName>& names,
                                        const FileListRecord& blank) {
    std::vector<FileListRecord> records(names.size(), blank);
    std::vector<std::size_t> toLookAt;
    for (std::size_t i = 0; i < names.size(); ++i) {
        records[i].listedInode = names[i].inode;
        if (names[i].type == DT_REG)
            records[i].NAME = names[i].name;
        else
            toLookAt.push_back(i);
    }
    auto describeRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = toLookAt[k];
            if (!describeEntry(dirFd, names[i].name.c_str(), records[i]))
                records[i].NAME.clear();
        }
    };
    constexpr std::size_t namesPerThread = 4096;
    const std::size_t threads = std::clamp<std::size_t>(
        toLookAt.size() / namesPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    const std::size_t share = (toLookAt.size() + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(describeRange, t * share, std::min(toLookAt.size(), (t + 1) * share));
    describeRange(0, std::min(toLookAt.size(), share));
    for (std::thread& helper : helpers)
        helper.join();
    return records;
}

/// Appends every listable entry of the directory that the pattern selects. A literal
/// pattern names one file: its exact spelling when it exists, else the first case variant.
void listMatches(FileList& list, const SplitMask& mask) {
    const WildcardPattern pattern(mask.pattern);
    std::unique_ptr<DIR, DirCloser> dir(
        opendir(mask.directory.empty() ? "." : mask.directory.c_str()));
    if (!dir)
        return;
    const int dirFd = dirfd(dir.get());
    list.MFQ = FileListRecord{};
    list.MFQ.DIRECTORY = mask.directory;
    if (pattern.isLiteral()) {
        if (mask.pattern[0] != '.' && describeEntry(dirFd, mask.pattern.c_str(), list.MFQ)) {
            list.add();
            return;
        }
        while (const dirent* entry = readdir(dir.get()))
            if (isListable(entry->d_name, entry->d_type, pattern) &&
                describeEntry(dirFd, entry->d_name, list.MFQ)) {
                list.add();
                return;
            }
        return;
    }
    const std::vector<MatchingName> names = readFolder(dir.get(), pattern, list);
    for (FileListRecord& record : describeAll(dirFd, names, list.MFQ)) {
        if (record.NAME.empty())
            continue;
        list.MFQ = std::move(record);
        list.add();
    }
}

} // namespace

void BuildFileList(ProgramState& state) {
    FileList& list = state.FileList;
    list.removeAll();
    const SplitMask mask = splitMask(state.FileMask.clipped());
    if (!mask.pattern.empty()) {
        listMatches(list, mask);
        list.sortByName(state.config.collation);
    }
    state.FileCount = list.count();
}

} // namespace fr
