#pragma once

#include "engine/commit/CommitPipeline.h"
#include "engine/commit/RewriteFailure.h"
#include "engine/state/ErrorState.h"
#include "engine/state/FileList.h"
#include "engine/system/DirectoryCache.h"
#include "engine/text/LineRecord.h"
#include "engine/textfile/ListedName.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace fr {

class ReadWindow;
class SystemCalls;

/// What CLOSE did.
struct CloseOutcome {
    enum class Kind {
        Closed,     ///< nothing to commit: the file is as it was
        Committed,  ///< the new content is in place
        HandedOver, ///< the commit finishes in the background; takeCommitResult tells later
        Failed,     ///< `code` was posted: 37 when no file was open, else a failed rewrite's
    };
    Kind kind = Kind::Closed;
    std::int32_t code = 0;
};

/// What a counter of held lines took: whole lines from the start of what it was shown, the
/// last of them `lastLineBytes` long in the file.
struct HeldLines {
    std::size_t bytes = 0;
    std::size_t lastLineBytes = 0;
};
using HeldLinesCounter = std::function<HeldLines(std::string_view held, bool isLast)>;

/// A commit that finished in the background: whose it is, and the code CLOSE would have
/// posted for it (0 when it succeeded).
struct FinishedCommit {
    CommitNote note;
    std::int32_t code = 0;
};

/// The text-file declaration through which every listed file is read and rewritten in turn.
///
/// Lines end in CR LF; a Ctrl-Z ends the data; tabs expand to the next stop of 8; a line
/// longer than 256 positions is cut and the rest of it skipped. Every operation clears the
/// error state on success and posts a code on failure; callers test ErrorCode afterwards.
///
/// A rewrite (EMPTY, ADD..., CLOSE) never loses the file: until CLOSE commits it, the file on
/// disk keeps its complete former content, and a failed commit keeps it too. A file that is
/// rewritten in place is covered by a rollback journal, which the next OPEN of the file plays
/// back if a crash interrupted the rewrite.
class TextFile {
public:
    using ListedAs = fr::ListedAs;

    /// `fileName` is the variable that holds the name; OPEN reads it.
    TextFile(ErrorState& error, const std::string& fileName);
    /// As above, with the system calls made through `system` (tests inject failures there).
    TextFile(ErrorState& error, const std::string& fileName, SystemCalls& system);
    /// As above, reading through a window of `windowBytes` (at least 258) instead of the
    /// usual one; every result is the same, only the reads differ.
    TextFile(ErrorState& error, const std::string& fileName, SystemCalls& system,
             std::size_t windowBytes);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    LineRecord ASC;

    /// Opens the existing file; `mode` low two bits: 0 read, 1 write, 2 read and write;
    /// bits 4-6 what others may do (0x20: only read). The program passes 0x22.
    /// Modes that keep others from writing take a lock on the file that other copies of
    /// this program respect; a file held so, without write permission for a writing mode,
    /// not a regular file, or a symbolic link that `listed` does not allow fails with 5.
    /// With write access, a journal that a crash left for the file is played back first.
    /// `listedInode` is the inode the adopted listing gave for the entry, when known.
    void OPEN(std::uint8_t mode, ListedAs listed = ListedAs::File, ino_t listedInode = 0);
    void SET();
    /// Reads the next line into ASC.REGEL. 33 when the data has ended or the file is not
    /// positioned; any other code is a read error.
    void NEXT();
    /// Hands `count` the bytes from the next line on that the read window already holds,
    /// reading and storing nothing, and whether the data ends with them; then takes the
    /// whole lines that `count` says it counted, as NEXT would take them (BYTES and the error
    /// state included) but leaving ASC.REGEL as it was. `count` may take only lines that NEXT
    /// would read without a flag or an error. Nothing happens when no line is held.
    void takeHeldLines(const HeldLinesCounter& count);
    /// The byte length of the current line in the file, terminator included; the file's
    /// size when there is no current line.
    std::int64_t BYTES();
    /// Starts the file's new content from empty (63 without an exclusive mode, 5 without
    /// write access or when the rewrite cannot be prepared). The file on disk is unchanged
    /// until CLOSE; BYTES gives 0 and NEXT finds no more lines.
    void EMPTY();
    /// Appends ASC.REGEL without its trailing spaces, then CR LF, to the new content (to the
    /// former content when EMPTY was not called). 5 without write access or when the content
    /// cannot be written, 8 when it cannot be held in memory; after a failure every further
    /// ADD fails with 5 and CLOSE keeps the former content.
    void ADD();
    /// Writes out and commits a rewrite and closes the file; says what it did. A failed
    /// rewrite posts the code userCodeOf gives: 5 when the former content is kept, 89 when
    /// another program changed the file meanwhile, 90 when the new content is in place but
    /// could not be made durable, or a failed overwrite in place could not be undone.
    /// `note` travels with a commit that is handed over.
    CloseOutcome CLOSE(CommitNote note = {});

    /// From now on CLOSE hands a commit over to `workers` background threads once the new
    /// content is written, and returns at once; takeCommitResult gives each result later.
    /// On a local disk whose syncfs flushes it whole, up to `batch` commits share one flush
    /// (1: none do). Files reached through a symbolic link, and files rewritten in place,
    /// are still committed by CLOSE itself.
    void commitInBackground(std::size_t workers = defaultCommitWorkers,
                            std::size_t batch = defaultCommitBatch);
    static constexpr std::size_t defaultCommitWorkers = 8;
    static constexpr std::size_t defaultCommitBatch = 64;
    static constexpr std::size_t defaultReadAheadFiles = 16;
    /// The oldest handed-over commit whose result was not taken. Nothing when there is none,
    /// or when it is still running and `wait` is false.
    std::optional<FinishedCommit> takeCommitResult(bool wait);

    /// Takes the listing of the folder that the run's file list was read from, so that the
    /// run reads the folder no second time; releaseDirectories forgets it.
    void adoptListing(const FolderListing& listing);
    /// Lets go of the directory kept open while a run works in it; the run calls this when
    /// it ends, so that an idle program holds no folder open.
    void releaseDirectories();

    bool isOpen() const;
    /// The system calls through which the file is read and written.
    SystemCalls& system() const { return system_; }
    /// How many files a run asks the system to read ahead of the one it is at; 0 for none.
    std::size_t readAheadFiles() const { return readAheadFiles_; }
    void setReadAheadFiles(std::size_t files) { readAheadFiles_ = files; }
    /// How much new content a rewrite in place holds in memory before the rest goes to its
    /// journal.
    void setHeldBytesInPlace(std::size_t bytes) { heldBytesInPlace_ = bytes; }
    /// The status OPEN took of the open file.
    const struct stat& openedStatus() const;
    /// The last successful NEXT cut its line because tabs carried it past position 256: bytes
    /// of the line were dropped though the line takes no more than 256 bytes in the file.
    bool lineCutByTabs() const;
    /// The last successful NEXT read a line that takes more than 256 bytes in the file, the
    /// CR LF or Ctrl-Z that ends it not counted.
    bool lineTooLong() const;
    /// The last NEXT ended at a Ctrl-Z that starts a line and bytes follow it; a rewrite
    /// writes those bytes back unchanged after the rewritten lines.
    bool dataFollowsEndMark() const;

private:
    struct OpenFile;
    ErrorState& error_;
    const std::string& fileName_;
    SystemCalls& system_;
    std::unique_ptr<ReadWindow> window_;
    std::unique_ptr<OpenFile> file_;
    DirectoryCache directories_;
    std::unique_ptr<CommitPipeline> background_;
    std::size_t readAheadFiles_ = defaultReadAheadFiles;
    std::size_t heldBytesInPlace_;
    int stateFolder_ = -1;
    bool stateFolderLooked_ = false;
    std::int64_t stateListedAt_ = 0;
    std::vector<std::string> stateJournals_; ///< the names in the state folder when listed
    std::string lineBytes_;

    /// The open file, or nullptr with 37 posted when none is open.
    OpenFile* openOrPost();
    void readFailed(std::int32_t code);
    std::int64_t holeAt(std::int64_t offset);
    std::int32_t skipLongLine(std::int64_t start, std::int64_t& taken, std::size_t& content);
    std::int32_t admit(OpenFile& file, std::uint8_t mode);
    void locateEntry(OpenFile& file);
    bool mayHandOver(const OpenFile& file) const;
    bool besideJournalMayBeHot(const OpenFile& file);
    std::int32_t recoverJournals(OpenFile& file);
    std::int32_t keepOtherStationsOut(OpenFile& file);
    int stateFolderFor(const struct stat& file);
    RewriteFailure beginRewrite(OpenFile& file);
};

} // namespace fr
