/*
 * Checks RepaintThrottle::due with a 20 ms interval. Each row gives call times in milliseconds
 * after a fixed start, whether each call is forced, and the expected answers. Times are built from
 * a default time point, so no real clock is read.
 */
#include "shell/window/RepaintThrottle.h"

#include <QList>
#include <QTest>

using fr::RepaintThrottle;

class RepaintThrottleTest : public QObject {
    Q_OBJECT
private slots:
    void due_data() {
        QTest::addColumn<QList<int>>("millis");
        QTest::addColumn<QList<bool>>("forced");
        QTest::addColumn<QList<bool>>("due");

        QTest::addRow("first paint") << QList<int>{0} << QList<bool>{false} << QList<bool>{true};
        QTest::addRow("within the interval")
            << QList<int>{0, 5, 19} << QList<bool>{false, false, false}
            << QList<bool>{true, false, false};
        QTest::addRow("interval passed")
            << QList<int>{0, 20} << QList<bool>{false, false} << QList<bool>{true, true};
        // The forced call at 1 ms paints even though only 1 ms has passed since the last paint.
        QTest::addRow("forced paints at once")
            << QList<int>{0, 1, 2} << QList<bool>{false, true, false}
            << QList<bool>{true, true, false};
        // The interval runs from the last paint, not from the last call. 0 paints. 15 is too soon.
        // 25 paints, being 25 ms after 0. 40 is only 15 ms after 25, so it does not.
        QTest::addRow("counted from the last paint")
            << QList<int>{0, 15, 25, 40} << QList<bool>{false, false, false, false}
            << QList<bool>{true, false, true, false};
    }
    void due() {
        QFETCH(QList<int>, millis);
        QFETCH(QList<bool>, forced);
        QFETCH(QList<bool>, due);
        RepaintThrottle throttle(std::chrono::milliseconds(20));
        // A default time point gives a fixed start, so every call time is exactly its offset.
        const RepaintThrottle::Clock::time_point start{};
        QList<bool> actual;
        for (qsizetype i = 0; i < millis.size(); ++i)
            actual << throttle.due(start + std::chrono::milliseconds(millis[i]), forced[i]);
        QCOMPARE(actual, due);
    }
};

QTEST_MAIN(RepaintThrottleTest)
#include "RepaintThrottleTest.moc"
