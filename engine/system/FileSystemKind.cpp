/*
 * Tells from the file-system type that fstatfs reports how the file system of an open file
 * behaves. FUSE keeps locks local and hides open files on rename. NFS keeps locks local only when
 * the super options of its mount say so, found in /proc/self/mountinfo by the device's
 * major:minor. Only the four listed local types are marked as made durable whole by one syncfs.
 */
#include "engine/system/FileSystemKind.h"

#include "engine/system/SystemCalls.h"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace fr {
namespace {

constexpr long fuseMagic = 0x65735546;
constexpr long nfsMagic = 0x6969;
constexpr long ext4Magic = 0xEF53;
constexpr long xfsMagic = 0x58465342;
constexpr long btrfsMagic = 0x9123683E;
constexpr long tmpfsMagic = 0x01021994;
constexpr std::size_t longestMountInfo = 4 << 20;

std::string mountInfo() {
    std::ifstream in("/proc/self/mountinfo");
    // At most longestMountInfo bytes are read, and the text ends where the read stopped.
    std::string text(longestMountInfo, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

} // namespace

bool nfsLocksStayLocal(std::string_view info, dev_t device) {
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::istringstream lines{std::string(info)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        // A mountinfo line begins with the mount ID, the parent ID and the device's major:minor;
        // after " - " come the type, the source and the super options.
        fields >> id >> parent >> numbers;
        if (numbers != wanted)
            continue;
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos)
            return false;
        std::istringstream rest(line.substr(separator + 3));
        std::string type, source, options;
        rest >> type >> source >> options;
        // Commas put around both sides match whole options only: "rw,local_lock=all" becomes
        // ",rw,local_lock=all,".
        return ("," + options + ",").find(",local_lock=all,") != std::string::npos ||
               ("," + options + ",").find(",local_lock=posix,") != std::string::npos;
    }
    return false;
}

FileSystemKind fileSystemOf(SystemCalls& system, int fd, const struct stat& status) {
    struct statfs info {};
    if (system.fstatfs(fd, &info) != 0)
        return {};
    if (info.f_type == fuseMagic)
        return {true, true, false};
    if (info.f_type == nfsMagic)
        return {nfsLocksStayLocal(mountInfo(), status.st_dev), false, false};
    const bool flushedWhole = info.f_type == ext4Magic || info.f_type == xfsMagic ||
                              info.f_type == btrfsMagic || info.f_type == tmpfsMagic;
    return {false, false, flushedWhole};
}

} // namespace fr
