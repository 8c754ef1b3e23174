/*
 * Checks programIcon. At 32 pixels the icon must be 32 pixels square, use between five and sixteen
 * colours that are not fully transparent, and include pure red. It must also offer each listed
 * size from 16 to 256 pixels, with the 64-pixel image drawn at that size.
 */
#include "shell/resources/ProgramIcon.h"

#include <QImage>
#include <QSet>
#include <QTest>

class ProgramIconTest : public QObject {
    Q_OBJECT
private slots:
    void isThirtyTwoSquareInSixteenColours();
    void comesInEverySizeAHiDpiScreenAsksFor();
};

void ProgramIconTest::isThirtyTwoSquareInSixteenColours() {
    const QIcon icon = fr::programIcon();
    QVERIFY(!icon.isNull());
    // Converting to ARGB32 makes each pixel a 32-bit value with alpha, so equal colours compare
    // equal.
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));

    QSet<QRgb> colours;
    bool hasRed = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Fully transparent pixels are not counted as colours.
            if (qAlpha(pixel) == 0)
                continue;
            colours.insert(pixel);
            hasRed = hasRed || pixel == qRgb(255, 0, 0);
        }
    }
    // More than four colours are required, so a plain or nearly blank image fails.
    QVERIFY(colours.size() > 4);
    QVERIFY(colours.size() <= 16);
    QVERIFY(hasRed);
}

void ProgramIconTest::comesInEverySizeAHiDpiScreenAsksFor() {
    const QList<QSize> sizes = fr::programIcon().availableSizes();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // A title bar at scale 2 asks for 64 pixels and gets a drawing of that size, not a
    // 32-pixel one scaled up.
    QCOMPARE(fr::programIcon().pixmap(64, 64).size(), QSize(64, 64));
    QCOMPARE(fr::programIcon().actualSize(QSize(64, 64)), QSize(64, 64));
}

QTEST_MAIN(ProgramIconTest)
#include "ProgramIconTest.moc"
