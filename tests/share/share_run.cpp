// Runs a replace over the "*.txt" files of a folder as fr does, its commits in the
// background, and prints each message box's text on a line of its own: a station of the
// share tests.
//
//   fr_share_run DIR SEARCH REPLACE
#include "engine/filelist/BuildFileList.h"
#include "engine/run/ProcessFiles.h"
#include "engine/state/ProgramState.h"
#include "engine/textfile/TextFile.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

/// Shows nothing, but prints every message.
class PrintingWindow final : public fr::WindowOps {
public:
    void Redisplay(int, int) override {}
    void DisableControls(int, int) override {}
    void EnableControls(int, int) override {}
    void SelectControl(int) override {}
    void SetControlText(int, std::string_view) override {}
    void SetWindowCursor(fr::ImageValue) override {}
    void RequestClose() override {}
    void SoundBeep() override {}
    int ShowMessage(std::string_view text, std::string_view, fr::ImageValue) override {
        std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stdout);
        return 1;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR SEARCH REPLACE\n", argv[0]);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const fr::StartupConfig config;
    fr::ProgramState state(config);
    state.FileMask = "*.txt";
    fr::BuildFileList(state);
    state.SearchText = argv[2];
    state.ReplaceText = argv[3];
    PrintingWindow window;
    fr::TextFile file(state.Error, state.TextFileName);
    file.commitInBackground();
    fr::ProcessFiles(state, file, window);
    return 0;
}
