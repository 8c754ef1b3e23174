#include "shell/app/ApplicationStart.h"

#include "shell/app/DisplayCheck.h"

#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace fr {

namespace {

// A message of Qt's start, with what its context points to: literals that live on.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

// Qt's start may report from a thread of its own (the X connection's reader).
std::mutex heldMutex;
QList<HeldMessage> heldMessages;

// Qt's platform start ends in a fatal message when no platform can open; what came before
// it (the display it could not connect to, the plugins it tried) says nothing more.
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", unreachableDisplay(DisplayEnvironment::current()).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard lock(heldMutex);
    heldMessages.append(
        {type, context.file, context.line, context.function, context.category, text});
}

} // namespace

std::unique_ptr<QApplication> startApplication(int& argumentCount, char** arguments) {
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argumentCount, arguments);
    qInstallMessageHandler(previous);
    QList<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        messages.swap(heldMessages);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        previous(message.type, context, message.text);
    }
    return application;
}

} // namespace fr
