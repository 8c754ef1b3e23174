// Shows the program's message box for a text, a caption and a button caption given on the
// command line, or with --logoff-warning the box that refuses a log-off, so that an
// end-to-end test can compare it with a box of the real program.
#include "shell/app/LogoffGuard.h"
#include "shell/message/MessageBox.h"

#include <QApplication>
#include <cstring>

int main(int argc, char** argv) {
    const bool logoffWarning = argc == 2 && std::strcmp(argv[1], "--logoff-warning") == 0;
    if (argc != 4 && !logoffWarning)
        return 2;
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    if (logoffWarning)
        fr::LogoffGuard::showWarningBox(nullptr);
    else
        fr::showMessage(nullptr, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                        QString::fromLocal8Bit(argv[3]));
    return 0;
}
