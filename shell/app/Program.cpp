#include "shell/app/Program.h"

#include "engine/commit/StateFolder.h"
#include "engine/run/ProcessFiles.h"
#include "engine/state/ProgramState.h"
#include "engine/system/SystemCalls.h"
#include "engine/textfile/TextFile.h"
#include "shell/app/ApplicationStart.h"
#include "shell/app/CommandLine.h"
#include "shell/app/DisplayCheck.h"
#include "shell/app/LogoffGuard.h"
#include "shell/config/ProgramEnvironmentFile.h"
#include "shell/resources/ProgramIcon.h"
#include "shell/window/MainWindow.h"

#include <QApplication>
#include <clocale>
#include <iostream>
#include <memory>

namespace fr {

namespace {

int runWindow(char* programPath) {
    // The toolkit sees the program's name only: its options are not taken.
    int argumentCount = 1;
    char* arguments[] = {programPath, nullptr};
    std::setlocale(LC_ALL, "");
    const auto application = startApplication(argumentCount, arguments);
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
    auto window = std::make_unique<MainWindow>(state, charset, [&](WindowOps& ops) {
        ProcessFiles(state, file, ops, {.scanAhead = true});
    });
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

} // namespace

int runProgram(int argumentCount, char** arguments) {
    const char* const* first = arguments + 1;
    const std::span<const char* const> options(first, argumentCount > 1 ? argumentCount - 1 : 0);
    if (const auto exitCode = answerCommandLine(options, std::cout, std::cerr)) {
        return *exitCode;
    }
    if (const auto missing = missingDisplay(DisplayEnvironment::current())) {
        std::cerr << *missing << '\n';
        return 1;
    }
    return runWindow(arguments[0]);
}

} // namespace fr
