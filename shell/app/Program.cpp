#include "shell/app/Program.h"

#include "engine/commit/StateFolder.h"
#include "engine/run/ProcessFiles.h"
#include "engine/state/ProgramState.h"
#include "engine/system/SystemCalls.h"
#include "engine/textfile/TextFile.h"
#include "shell/app/LogoffGuard.h"
#include "shell/config/ProgramEnvironmentFile.h"
#include "shell/resources/ProgramIcon.h"
#include "shell/window/MainWindow.h"

#include <QApplication>
#include <clocale>
#include <memory>

namespace fr {

int runProgram(char* programPath) {
    // The toolkit sees the program's name only: the command line is not read.
    int argumentCount = 1;
    char* arguments[] = {programPath, nullptr};
    std::setlocale(LC_ALL, "");
    QApplication application(argumentCount, arguments);
    // The installed desktop entry is fr.desktop; a Wayland compositor finds the icon there.
    QGuiApplication::setDesktopFileName(QStringLiteral("fr"));
    const Charset charset = Charset::fromLocale();

    StartupConfig config;
    ProgramState state(config);
    readStartupConfiguration(config, charset);
    // A missing environment file leaves no error code behind.
    state.Error.clear();

    // Files that a crash left mid-rewrite get their former content back before anything else.
    recoverStateFolder(systemCalls());
    TextFile file(state.Error, state.TextFileName);
    file.commitInBackground();
    auto window = std::make_unique<MainWindow>(
        state, charset, [&](WindowOps& ops) { ProcessFiles(state, file, ops); });
    window->setWindowIcon(programIcon());
    {
        LogoffGuard logoffGuard(*window);
        window->runUntilClosed();
    }

    window.reset();
    state.FileList.removeAll();
    state.LineBuffer.release();
    return 0;
}

} // namespace fr
