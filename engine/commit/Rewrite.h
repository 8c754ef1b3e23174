#pragma once

#include "engine/commit/CommitStrategy.h"
#include "engine/commit/RewriteFailure.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace fr {

/// The rewrite of the open file, from its first EMPTY or ADD to CLOSE, with the strategy
/// that will commit it.
///
///   None      --EMPTY--> FromEmpty    None --ADD--> Appending (the former content first)
///   FromEmpty --ADD----> FromEmpty    Appending --ADD--> Appending
///   Appending --EMPTY--> FromEmpty    Failed --EMPTY--> FromEmpty
///   any step that fails --> Failed, where every ADD fails until the next EMPTY
///   CLOSE commits FromEmpty and Appending; Failed keeps the former content.
class Rewrite {
public:
    enum class State { None, FromEmpty, Appending, Failed };
    enum class Strategy { TemporaryFile, InPlace };

    State state() const { return state_; }
    /// The strategy is set once the rewrite has begun.
    bool begun() const { return commit_ != nullptr; }
    Strategy strategy() const { return strategy_; }

    /// Takes the strategy that a first EMPTY or ADD made; without one, the rewrite has failed.
    void begin(std::unique_ptr<CommitStrategy> commit, Strategy strategy);
    /// EMPTY: the new content starts from nothing.
    RewriteFailure startFromEmpty();
    /// The first ADD without EMPTY: the new content starts as the former one, `bytes` long.
    RewriteFailure startFromFormer(std::int64_t bytes);
    /// ADD: appends a line's bytes.
    RewriteFailure append(std::string_view bytes);
    /// Appends the former content's bytes from `from` up to `to`, as CLOSE does with what
    /// follows an end mark.
    RewriteFailure appendFormer(std::int64_t from, std::int64_t to);
    /// Lets go of the strategy, to be committed elsewhere.
    std::unique_ptr<CommitStrategy> handOver();
    /// CLOSE: commits a begun rewrite; one that failed keeps the former content.
    RewriteFailure commit();

private:
    RewriteFailure noted(RewriteFailure failure);

    State state_ = State::None;
    Strategy strategy_ = Strategy::TemporaryFile;
    std::unique_ptr<CommitStrategy> commit_;
};

} // namespace fr
