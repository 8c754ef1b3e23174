#pragma once

#include "engine/commit/CommitStrategy.h"
#include "engine/commit/JournalFormat.h"

#include <cstdint>
#include <string>

namespace fr {

/// Rewrites the file in place, for files that a rename cannot replace (more hard links, a
/// directory without room for a temporary file, an owner a new file could not keep).
///
/// The former content first goes to a rollback journal: beside the file as
/// ".NAME.fr-journal" where its directory takes it, else in the state folder; for a file
/// with more than one link, the state folder comes first. The new content is held in memory
/// up to a bound; beyond it, it follows the former content in the journal. On commit the
/// journal and its directory are flushed, the file is checked once more to be the one that
/// was read, and only then is it overwritten, cut to its new length and flushed; removing
/// the journal completes the commit. A crash in between leaves a journal that the next
/// open of the file plays back. Where no journal can be written, the file is not touched.
class JournalCommit : public CommitStrategy {
public:
    /// New content held in memory beyond `heldBytes` goes to the journal.
    JournalCommit(SystemCalls& system, const RewriteTarget& target,
                  std::size_t heldBytes = defaultHeldBytes);
    ~JournalCommit() override;

    RewriteFailure append(std::string_view bytes) override;
    RewriteFailure appendFormer(std::int64_t from, std::int64_t to) override;
    RewriteFailure restart() override;
    RewriteFailure commit() override;

    static constexpr std::size_t defaultHeldBytes = 4 << 20;

private:
    enum class Where { Beside, StateFolder };

    /// Where the journal lies while it is written and the file overwritten.
    struct Place {
        int dirFd = -1;
        bool ownsDir = false;
        std::string name;
        int fd = -1;
    };

    RewriteFailure spill();
    bool openJournal();
    bool openJournalIn(Where where);
    bool startJournal();
    bool sealJournal();
    void dropJournal();
    RewriteFailure checkUnchanged();
    std::int32_t overwrite();
    RewriteFailure finish(std::int32_t overwritten);
    std::int64_t storedOffset() const;

    SystemCalls& system_;
    RewriteTarget target_;
    const std::size_t heldBytes_;
    Place place_;
    journal::Header header_;
    /// The places not tried yet, in the order they serve.
    Where places_[2];
    std::size_t placesTried_ = 0;
    std::string held_;          ///< new content not in the journal
    std::uint64_t stored_ = 0;  ///< new content in the journal, after the former content
    std::uint64_t newSize_ = 0; ///< all of the new content
};

} // namespace fr
