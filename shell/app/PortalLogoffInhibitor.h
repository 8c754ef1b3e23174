#pragma once

#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;
class QWidget;

namespace fr {

/// Holds the desktop portal's logout inhibitor for a window while it lives, so that a desktop
/// that ends its sessions without X11 session management names the program and its reason in
/// its log-off dialog. The request is asynchronous; without a session bus or a portal nothing
/// happens.
class PortalLogoffInhibitor : public QObject {
    Q_OBJECT
public:
    explicit PortalLogoffInhibitor(QWidget& window);
    /// Releases the inhibitor if the portal has granted one.
    ~PortalLogoffInhibitor() override;

    /// How the portal knows a window: "x11:" and its XID in hex on X11, empty elsewhere.
    static QString windowIdentifier(const QString& platformName, quintptr nativeId);

private:
    void onInhibitAnswered(QDBusPendingCallWatcher* watcher);

    /// The portal's object for the granted inhibitor; empty while none is held.
    QString request_;
};

} // namespace fr
