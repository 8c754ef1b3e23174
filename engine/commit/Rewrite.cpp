/*
 * Drives one rewrite's commit strategy through its states. Each EMPTY, ADD and copy of former
 * content goes to the strategy, and noted is the one place where a failure becomes the Failed
 * state. commit calls the strategy only from FromEmpty or Appending and lets go of it in every
 * state but None. handOver gives the strategy away and sets None, so a later commit does nothing.
 */
#include "engine/commit/Rewrite.h"

#include <utility>

namespace fr {

void Rewrite::begin(std::unique_ptr<CommitStrategy> commit, Strategy strategy) {
    commit_ = std::move(commit);
    strategy_ = strategy;
    if (!commit_)
        state_ = State::Failed;
}

RewriteFailure Rewrite::noted(RewriteFailure failure) {
    if (failure != RewriteFailure::None)
        state_ = State::Failed;
    return failure;
}

RewriteFailure Rewrite::startFromEmpty() {
    if (!commit_)
        return noted(RewriteFailure::NotWritten);
    // A strategy just begun holds nothing yet.
    const RewriteFailure failure =
        state_ == State::None ? RewriteFailure::None : commit_->restart();
    if (failure == RewriteFailure::None)
        state_ = State::FromEmpty;
    return noted(failure);
}

RewriteFailure Rewrite::startFromFormer(std::int64_t bytes) {
    // Appending is set before the copy, so a failed copy is turned into Failed by noted; with zero
    // bytes nothing is copied.
    state_ = State::Appending;
    return bytes > 0 ? appendFormer(0, bytes) : RewriteFailure::None;
}

RewriteFailure Rewrite::append(std::string_view bytes) {
    if (state_ == State::Failed || !commit_)
        return noted(RewriteFailure::NotWritten);
    return noted(commit_->append(bytes));
}

RewriteFailure Rewrite::appendFormer(std::int64_t from, std::int64_t to) {
    if (state_ == State::Failed || !commit_)
        return noted(RewriteFailure::NotWritten);
    return noted(commit_->appendFormer(from, to));
}

std::unique_ptr<CommitStrategy> Rewrite::handOver() {
    state_ = State::None;
    return std::move(commit_);
}

RewriteFailure Rewrite::commit() {
    switch (state_) {
    case State::None:
        return RewriteFailure::None;
    case State::Failed:
        commit_.reset();
        return RewriteFailure::NotWritten;
    case State::FromEmpty:
    case State::Appending:
        break;
    }
    // The strategy's own failure is returned as is, and the state goes back to None either way.
    const RewriteFailure failure = commit_->commit();
    commit_.reset();
    state_ = State::None;
    return failure;
}

} // namespace fr
