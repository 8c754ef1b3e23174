#pragma once

#include "engine/commit/CommitStrategy.h"

#include <memory>
#include <string>
#include <vector>

namespace fr {

/// Collects the new content in a hidden temporary file beside the file and, on commit,
/// gives it the file's owner, group, extended attributes and mode, flushes it and renames
/// it over the file: the file is replaced in one step, so it never holds a mix.
class TemporaryFileCommit : public CommitStrategy {
public:
    /// Makes the temporary file. nullptr when none can be made that keeps the file's owner
    /// and group (a directory without write permission or free inodes, a file of another
    /// owner).
    static std::unique_ptr<TemporaryFileCommit> create(SystemCalls& system,
                                                       const RewriteTarget& target);
    ~TemporaryFileCommit() override;

    RewriteFailure append(std::string_view bytes) override;
    RewriteFailure appendFormer(std::int64_t from, std::int64_t to) override;
    RewriteFailure restart() override;
    RewriteFailure commit() override;

private:
    TemporaryFileCommit(SystemCalls& system, const RewriteTarget& target);
    bool makeTemporary();
    bool ownerNeedsSetting() const;
    void dropTemporary();
    std::int32_t flush();
    std::int32_t copyAttributes();
    std::int32_t copyExtendedAttributes();
    std::int32_t copyExtendedAttribute(const char* name, std::vector<char>& value);
    RewriteFailure checkUnchanged();

    SystemCalls& system_;
    RewriteTarget target_;
    int dirFd_;
    int tempFd_ = -1;
    std::string tempName_;
    std::string pending_; ///< bytes not yet written to the temporary file
    std::int64_t written_ = 0;
};

} // namespace fr
