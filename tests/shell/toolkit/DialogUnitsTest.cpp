/*
 * Checks DialogUnits, which turns dialog units into pixels from an average character width and a
 * font height. Four horizontal units make one average character and eight vertical units one font
 * height, rounded to the nearest pixel. widenedTo scales only the horizontal unit, just enough for
 * a given number of units to reach a pixel width. Constructing from a font takes the average
 * letter width and the metrics height.
 */
#include "shell/toolkit/DialogUnits.h"

#include <QTest>

class DialogUnitsTest : public QObject {
    Q_OBJECT
private slots:
    void toPixels_data() {
        QTest::addColumn<int>("averageCharWidth");
        QTest::addColumn<int>("fontHeight");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");

        // 230 units at width 6 give 230·6/4 = 345. 124 units at height 13 give 201.5, which rounds
        // to 202.
        QTest::addRow("classic 6 x 13 font, client area")
            << 6 << 13 << QRect(0, 0, 230, 124) << QRect(0, 0, 345, 202);
        // 5·7/4 = 8.75 rounds to 9 and 6·15/8 = 11.25 to 11. One unit gives 1.75 and 1.875, both
        // 2.
        QTest::addRow("rounds to nearest") << 7 << 15 << QRect(5, 6, 1, 1) << QRect(9, 11, 2, 2);
        QTest::addRow("exact") << 8 << 16 << QRect(64, 15, 60, 10) << QRect(128, 30, 120, 20);
    }
    void toPixels() {
        QFETCH(int, averageCharWidth);
        QFETCH(int, fontHeight);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        const fr::DialogUnits du(averageCharWidth, fontHeight);
        QCOMPARE(du.toPixels(units.x(), units.y(), units.width(), units.height()), pixels);
    }

    void widenedTo_data() {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("clientWidth");
        QTest::addRow("room enough: unchanged") << 50 << 60 << 345;
        QTest::addRow("exactly enough: unchanged") << 50 << 75 << 345;
        // At width 6, 50 units are 75 pixels. Asking for 76 scales every horizontal size by 76/75,
        // so 230 units become 349.6, shown as 350.
        QTest::addRow("a pixel more widens") << 50 << 76 << 350;
        // 10 units are 15 pixels, so asking for 30 doubles every horizontal size: 345 becomes 690.
        QTest::addRow("twice as wide") << 10 << 30 << 690;
    }
    // Only the horizontal unit widens, and every horizontal size by one factor.
    void widenedTo() {
        QFETCH(int, units);
        QFETCH(int, pixels);
        QFETCH(int, clientWidth);
        const fr::DialogUnits widened = fr::DialogUnits(6, 13).widenedTo(units, pixels);
        QVERIFY(widened.toPixelsX(units) >= pixels);
        QCOMPARE(widened.toPixelsX(230), clientWidth);
        QCOMPARE(widened.toPixelsY(124), 202);
        // averageCharWidth still reports 6, so the widening is kept apart from the character width
        // it was built with.
        QCOMPARE(widened.averageCharWidth(), 6);
        // Asking the widened units for one pixel less changes nothing, since they already reach
        // it.
        QCOMPARE(widened.widenedTo(units, pixels - 1).toPixelsX(230), clientWidth);
    }

    // The base width is the average of the font's letters: between its narrowest and widest
    // letter, and twice as large for a font twice as large.
    void baseWidthIsTheAverageLetterOfTheFont() {
        int previous = 0;
        for (const int pixels : {10, 20, 40}) {
            QFont font;
            font.setPixelSize(pixels);
            const QFontMetrics metrics(font);
            const fr::DialogUnits du(font);
            QVERIFY(du.averageCharWidth() >= metrics.horizontalAdvance(QLatin1Char('i')));
            QVERIFY(du.averageCharWidth() <= metrics.horizontalAdvance(QLatin1Char('W')));
            // Two pixels of slack allow for rounding of the measured widths.
            if (previous > 0)
                QVERIFY(qAbs(du.averageCharWidth() - 2 * previous) <= 2);
            previous = du.averageCharWidth();
            QCOMPARE(du.fontHeight(), metrics.height());
        }
    }
};

QTEST_MAIN(DialogUnitsTest)
#include "DialogUnitsTest.moc"
