#include "shell/app/PortalLogoffInhibitor.h"

#include "shell/app/LogoffGuard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>

namespace fr {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
constexpr uint inhibitLogout = 1;
// A request to close that hangs must not hold up the end of the program for long.
constexpr int closeTimeoutMs = 2000;

} // namespace

PortalLogoffInhibitor::PortalLogoffInhibitor(QWidget& window) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        portalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    const QVariantMap options{{QStringLiteral("reason"), LogoffGuard::reason()}};
    inhibit << windowIdentifier(QGuiApplication::platformName(), window.winId()) << inhibitLogout
            << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            &PortalLogoffInhibitor::onInhibitAnswered);
}

PortalLogoffInhibitor::~PortalLogoffInhibitor() {
    // An inhibitor still on its way ends with the program's connection to the bus.
    if (request_.isEmpty())
        return;
    QDBusMessage close = QDBusMessage::createMethodCall(
        portalService, request_, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close"));
    QDBusConnection::sessionBus().call(close, QDBus::Block, closeTimeoutMs);
}

QString PortalLogoffInhibitor::windowIdentifier(const QString& platformName, quintptr nativeId) {
    if (platformName != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:") + QString::number(nativeId, 16);
}

void PortalLogoffInhibitor::onInhibitAnswered(QDBusPendingCallWatcher* watcher) {
    // Without a portal the answer is an error, and there is nothing to hold.
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isValid())
        request_ = reply.value().path();
    watcher->deleteLater();
}

} // namespace fr
