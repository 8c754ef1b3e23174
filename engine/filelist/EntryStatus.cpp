/*
 * Turns a file's status into the record's date and time codes, its size cut to 32 bits and a
 * read-only bit.
 */
#include "engine/filelist/EntryStatus.h"

#include "engine/filelist/FileTimeCodes.h"

#include <ctime>

namespace fr {
namespace {

constexpr std::uint8_t readOnlyAttribute = 0x01;

void fillTimes(FileListRecord& record, const struct stat& status) {
    struct tm local {};
    // When localtime_r fails, DATE becomes -1, the same value dayNumber gives for an out-of-range
    // year, and TIME 0.
    if (!localtime_r(&status.st_mtime, &local)) {
        record.DATE = -1;
        record.TIME = 0;
        return;
    }
    record.DATE = dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    record.TIME = timeValue(local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace

void describeStatus(FileListRecord& record, const struct stat& status) {
    fillTimes(record, status);
    // The cast through uint32 keeps the low 32 bits: a 5368709120-byte file gets SIZE 1073741824.
    record.SIZE = static_cast<std::int32_t>(static_cast<std::uint32_t>(status.st_size));
    record.ATTRIB = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? readOnlyAttribute : 0;
}

} // namespace fr
