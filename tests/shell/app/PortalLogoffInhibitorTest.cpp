/*
 * Checks windowIdentifier. On the xcb platform, a native window id becomes "x11:" followed by the
 * id in lowercase hexadecimal without leading zeros, so 0xf gives "x11:f". On wayland and
 * offscreen it is an empty string, whatever the id.
 */
#include "shell/app/PortalLogoffInhibitor.h"

#include <QTest>

using namespace fr;

class PortalLogoffInhibitorTest : public QObject {
    Q_OBJECT
private slots:
    void windowIdentifier_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<quintptr>("nativeId");
        QTest::addColumn<QString>("identifier");
        QTest::addRow("X11") << "xcb" << quintptr{0x1a00003} << "x11:1a00003";
        QTest::addRow("X11, small id") << "xcb" << quintptr{0xf} << "x11:f";
        QTest::addRow("Wayland") << "wayland" << quintptr{0x1a00003} << "";
        QTest::addRow("offscreen") << "offscreen" << quintptr{7} << "";
    }
    void windowIdentifier() {
        QFETCH(QString, platform);
        QFETCH(quintptr, nativeId);
        QFETCH(QString, identifier);
        QCOMPARE(PortalLogoffInhibitor::windowIdentifier(platform, nativeId), identifier);
    }
};

QTEST_MAIN(PortalLogoffInhibitorTest)
#include "PortalLogoffInhibitorTest.moc"
