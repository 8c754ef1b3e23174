#include "shell/app/LogoffGuard.h"

#include "shell/app/PortalLogoffInhibitor.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QWidget>

namespace fr {

LogoffGuard::LogoffGuard(QWidget& window) : window_(window) {
    connect(qApp, &QGuiApplication::commitDataRequest, this, &LogoffGuard::onCommitDataRequest,
            Qt::DirectConnection);
    // A session manager that asks the program gets the warning box; the desktop's own dialog
    // for the portal's inhibitor would be a second warning.
    if (qApp->sessionId().isEmpty())
        inhibitor_ = std::make_unique<PortalLogoffInhibitor>(window);
}

LogoffGuard::~LogoffGuard() = default;

QString LogoffGuard::caption(const QString& programPath) {
    return QFileInfo(programPath).completeBaseName();
}

QString LogoffGuard::reason() {
    return QStringLiteral("Application still active.");
}

QString LogoffGuard::warningText() {
    return reason() + QStringLiteral("\n\nQuit the application before quitting Windows.");
}

void LogoffGuard::warn() {
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
    showWarningBox(&window_);
}

void LogoffGuard::showWarningBox(QWidget* owner) {
    QMessageBox box(QMessageBox::Warning, caption(QCoreApplication::applicationFilePath()),
                    warningText(), QMessageBox::Ok, owner);
    // Qt has no system-wide modality; the nearest is a box above every window of the program.
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void LogoffGuard::onCommitDataRequest(QSessionManager& manager) {
    if (!window_.isVisible())
        return;
    // Without interaction the session manager cannot be asked to wait, nor told to cancel.
    if (!manager.allowsInteraction())
        return;
    warn();
    // Qt ends the interaction with the refusal once this returns; a release() here would end
    // it as "not cancelled" and then ask the session manager to interact a second time.
    manager.cancel();
}

} // namespace fr
