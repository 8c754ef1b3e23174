// Stands in for the desktop portal's inhibitor on a private session bus: writes every Inhibit
// call, with the request it grants, and every Close of such a request as one line to the file
// given on the command line, after a first line "ready" once it owns the portal's name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QVariantMap>

namespace {

QFile record;

void write(const QString& line) {
    record.write((line + QLatin1Char('\n')).toUtf8());
    record.flush();
}

class Request : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    Request(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

public slots:
    void Close() {
        write(QStringLiteral("Close ") + path_);
        QDBusConnection::sessionBus().unregisterObject(path_);
        deleteLater();
    }

private:
    QString path_;
};

class InhibitPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/fr%2")
                                 .arg(sender)
                                 .arg(++count_);
        write(QStringLiteral("Inhibit window=%1 flags=%2 reason=%3 request=%4")
                  .arg(window)
                  .arg(flags)
                  .arg(options.value(QStringLiteral("reason")).toString(), path));
        QDBusConnection::sessionBus().registerObject(path, new Request(path, this),
                                                     QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(path);
    }

private:
    int count_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    record.setFileName(QString::fromLocal8Bit(argv[1]));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    InhibitPortal portal;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    write(QStringLiteral("ready"));
    return application.exec();
}

#include "PortalStandIn.moc"
