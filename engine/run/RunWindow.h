#pragma once

#include "engine/run/WindowOps.h"
#include "engine/state/ProgramState.h"
#include "engine/textfile/TextFile.h"

#include <string>

namespace fr {

/// The window as a run's steps see it, with the failures of commits that finish in the
/// background shown in file order, each under its own file: before any message of a later
/// file, the earlier commits are waited for. While a failed commit's box is up the window
/// shows that file's number, "Writing: " and its name, and its last line; then the current
/// file's progress comes back.
class RunWindow : public WindowOps {
public:
    RunWindow(ProgramState& state, TextFile& file, WindowOps& window);

    /// Shows the failures among the commits that have finished, oldest first; with `wait`,
    /// waits for every commit handed over.
    void reportCommits(bool wait);

    void Redisplay(int first, int last = 0) override;
    void DisableControls(int first, int last = 0) override;
    void EnableControls(int first, int last = 0) override;
    void SelectControl(int control) override;
    void SetControlText(int control, std::string_view text) override;
    void SetWindowCursor(ImageValue cursor) override;
    void RequestClose() override;
    int ShowMessage(std::string_view text, std::string_view caption, ImageValue icon) override;
    void SoundBeep() override;

private:
    void showUnderItsFile(const FinishedCommit& commit);

    ProgramState& state_;
    TextFile& file_;
    WindowOps& window_;
    std::string progress_; ///< the progress text the window shows
};

} // namespace fr
