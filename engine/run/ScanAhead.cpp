#include "engine/run/ScanAhead.h"

#include "engine/system/FileSystemKind.h"
#include "engine/system/SystemCalls.h"

#include <algorithm>
#include <fcntl.h>
#include <new>
#include <sched.h>
#include <system_error>

namespace fr {

namespace {

constexpr std::size_t bufferBytes = std::size_t{256} << 10;
// The files after the run's own that the worker does not start: where counting takes longer
// than opening, the run counts some files itself, and the two share the counting.
constexpr std::int32_t leftToTheRun = 4;

bool secondCoreFree() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 1;
}

} // namespace

ScanAhead::ScanAhead(SystemCalls& system, const FileList& list, const BlockScanner& blocks)
    : system_(system), list_(list), blocks_(blocks) {
    if (!secondCoreFree() || list.count() <= leftToTheRun)
        return;
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // Without the thread the run counts every file itself.
    }
}

ScanAhead::~ScanAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

std::optional<AheadCount> ScanAhead::claim(std::int32_t fileNo) {
    std::lock_guard lock(mutex_);
    claimed_ = fileNo;
    if (wakeAt_ != 0 && fileNo >= wakeAt_) {
        wakeAt_ = 0;
        changed_.notify_all();
    }
    Slot& slot = slots_[static_cast<std::size_t>(fileNo % slotCount)];
    if (slot.fileNo != fileNo)
        return std::nullopt;
    return std::move(slot.count);
}

void ScanAhead::work() {
    try {
        buffer_ = std::make_unique_for_overwrite<char[]>(bufferBytes);
        for (std::int32_t fileNo = 0; nextToCount(fileNo);) {
            std::optional<AheadCount> counted = count(list_.at(fileNo));
            std::lock_guard lock(mutex_);
            slots_[static_cast<std::size_t>(fileNo % slotCount)] = {fileNo, std::move(counted)};
        }
    } catch (const std::bad_alloc&) {
        // The run counts the files left itself.
    }
}

// Moves `fileNo` on to the next file to count, once its slot is free; false when there is
// none or the run is over.
bool ScanAhead::nextToCount(std::int32_t& fileNo) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const std::int32_t next = std::max(fileNo, claimed_ + leftToTheRun) + 1;
        if (stopping_ || next > list_.count())
            return false;
        if (next <= claimed_ + slotCount) {
            fileNo = next;
            return true;
        }
        // Woken once half the slots are free again, not at every file the run takes.
        wakeAt_ = next - slotCount / 2;
        changed_.wait(lock);
    }
}

std::optional<AheadCount> ScanAhead::count(const FileListRecord& entry) {
    if (entry.isLink || onShare(entry.DIRECTORY))
        return std::nullopt;
    AheadCount counted;
    const auto content =
        readUnlocked(system_, entry.path(), largestCounted, std::span(buffer_.get(), bufferBytes),
                     [&](std::string_view held, bool isLast) {
                         const BlockCount block = blocks_.count(held, isLast);
                         counted.lines += block.lines;
                         counted.matches += block.matches;
                         return block.lines > 0 ? block.taken : 0;
                     });
    if (!content)
        return std::nullopt;
    counted.content = *content;
    return counted;
}

// Whether the files of `directory` lie on a share, checked once for each folder in turn; a
// folder that cannot be looked at counts as one.
bool ScanAhead::onShare(const std::string& directory) {
    if (!checkedDirectory_ || *checkedDirectory_ != directory) {
        const std::string folder = directory.empty() ? "." : directory;
        directoryOnShare_ = true;
        const int fd = system_.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        struct stat status {};
        if (fd >= 0 && system_.fstat(fd, &status) == 0)
            directoryOnShare_ = fileSystemOf(system_, fd, status).locksStayLocal;
        if (fd >= 0)
            system_.close(fd);
        checkedDirectory_ = directory;
    }
    return directoryOnShare_;
}

} // namespace fr
