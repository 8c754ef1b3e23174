#pragma once

#include "engine/textfile/CommitStrategy.h"

#include <string>

namespace fr {

/// Rewrites the file in place, for files that a rename cannot replace (more hard links, a
/// directory without room for a temporary file, an owner a new file could not keep).
///
/// The new content is collected in memory. On commit the former content first goes to a
/// rollback journal, flushed to disk with its directory: beside the file as
/// ".NAME.fr-journal" where its directory takes it, else in the state folder; for a file
/// with more than one link, the state folder comes first. Only then is
/// the file overwritten, cut to its new length and flushed; removing the journal completes
/// the commit. A crash in between leaves a journal that the next open of the file plays
/// back. Where no journal can be written, the file is not touched.
class JournalCommit : public CommitStrategy {
public:
    JournalCommit(SystemCalls& system, const RewriteTarget& target);

    std::int32_t append(std::string_view bytes) override;
    std::int32_t appendFormer(std::int64_t from, std::int64_t to) override;
    std::int32_t restart() override;
    std::int32_t commit() override;

private:
    /// Where the journal lies while the file is overwritten.
    struct Place {
        int dirFd = -1;
        bool ownsDir = false;
        std::string name;
        int fd = -1;
    };

    bool writeJournal(Place& place);
    bool writeJournalBeside(Place& place);
    bool writeJournalInStateFolder(Place& place);
    bool writeJournalAt(Place& place, int dirFd, std::string name);
    std::int32_t overwrite();
    std::int32_t finish(Place& place, std::int32_t overwritten);
    void release(Place& place);

    SystemCalls& system_;
    RewriteTarget target_;
    std::string content_;
};

} // namespace fr
