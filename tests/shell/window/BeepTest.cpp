#include "shell/window/Beep.h"

#include <QTest>

using fr::Beep;

/// Which way the beep goes, chosen through libcanberra's driver and device variables.
class BeepTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        qunsetenv("CANBERRA_DRIVER");
        qunsetenv("CANBERRA_DEVICE");
    }

    void theEventSoundPlaysWhereItCanElseTheToolkitBeeps_data() {
        QTest::addColumn<QByteArray>("driver");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<Beep::Path>("path");
        // ALSA's null device plays without a sound card.
        QTest::addRow("sound plays")
            << QByteArray("alsa") << QByteArray("null") << Beep::Path::EventSound;
        QTest::addRow("no such driver")
            << QByteArray("none-such") << QByteArray() << Beep::Path::ToolkitBeep;
        QTest::addRow("no such device")
            << QByteArray("alsa") << QByteArray("none-such") << Beep::Path::ToolkitBeep;
    }
    void theEventSoundPlaysWhereItCanElseTheToolkitBeeps() {
        QFETCH(QByteArray, driver);
        QFETCH(QByteArray, device);
        QFETCH(Beep::Path, path);
        qputenv("CANBERRA_DRIVER", driver);
        if (!device.isEmpty())
            qputenv("CANBERRA_DEVICE", device);
        Beep beep;
        QCOMPARE(beep.sound(), path);
        // A second beep while the first may still sound goes the same way.
        QCOMPARE(beep.sound(), path);
    }
};

QTEST_MAIN(BeepTest)
#include "BeepTest.moc"
