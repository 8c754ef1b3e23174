#pragma once

#include "engine/commit/CommitStrategy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fr {

/// Collects the new content in a hidden temporary file beside the file and, on commit,
/// gives it the file's owner, group, extended attributes and mode, flushes it and renames
/// it over the file: the file is replaced in one step, so it never holds a mix.
class TemporaryFileCommit : public CommitStrategy {
public:
    /// What came of making the temporary file.
    enum class Made {
        Yes,
        NotHere, ///< the folder takes no new file (no write permission, no free inodes), or
                 ///< a new file could not keep the owner: the file is to be rewritten in place
        Failed,  ///< anything else, such as an I/O error or a share gone away: no rewrite
    };

    /// Makes the temporary file, into `made` when it says Yes.
    static Made create(SystemCalls& system, const RewriteTarget& target,
                       std::unique_ptr<TemporaryFileCommit>& made);
    ~TemporaryFileCommit() override;

    RewriteFailure append(std::string_view bytes) override;
    RewriteFailure appendFormer(std::int64_t from, std::int64_t to) override;
    RewriteFailure restart() override;
    RewriteFailure commit() override;
    std::optional<FlushableFileSystem> sharedFlush() const override;
    RewriteFailure writeOut() override;
    RewriteFailure putInPlace(bool fileSystemFlushed) override;
    RewriteFailure makeDurable() override;

private:
    TemporaryFileCommit(SystemCalls& system, const RewriteTarget& target);
    Made makeTemporary();
    bool ownerNeedsSetting() const;
    void dropTemporary();
    std::int32_t flush();
    std::int32_t copyAttributes();
    std::int32_t copyExtendedAttributes();
    std::int32_t copyExtendedAttribute(const char* name, std::vector<char>& value);
    RewriteFailure checkUnchanged();
    RewriteFailure renameFailed();
    void closeTarget();

    SystemCalls& system_;
    RewriteTarget target_;
    int dirFd_;
    int tempFd_ = -1;
    std::string tempName_;
    std::string pending_; ///< bytes not yet written to the temporary file
    std::int64_t written_ = 0;
    std::uint64_t renameTicket_ = 0; ///< the directory's note of the rename
};

} // namespace fr
