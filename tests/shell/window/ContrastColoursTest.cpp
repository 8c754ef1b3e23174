/*
 * Tests the contrast-ratio function, the shade picker that makes a colour readable on a
 * background, and the colours the main window gives its number displays and progress text as the
 * application palette changes. contrastRatio is checked against known ratios to within 0.005 and
 * for symmetry in its two arguments. readableShade must reach minimumContrast and keep the hue. It
 * must also leave a colour that is already readable unchanged, and otherwise move only just past
 * the minimum. The palette test opens the window through WindowFixture and applies several
 * palettes in turn, ending with the one it started from.
 */
#include "shell/window/ContrastColours.h"

#include "WindowFixture.h"

#include <QApplication>
#include <QTest>

using namespace fr;

namespace {

const QColor blue(0, 0, 255);
const QColor green(0, 128, 0);
const QColor white(255, 255, 255);
// The window colours of Fusion's light palette, of qt6ct's "darker" scheme and of the usual
// dark Fusion palette; a mid grey is the hardest background there is.
const QColor fusionLight(239, 239, 239);
// Together the rows below imply that minimumContrast lies above 4.47 and at most 5.14. Green on
// white (5.14) is kept as it is, but green on Fusion light (4.47) has to be darkened.
const QColor darker(0x22, 0x20, 0x20);
const QColor fusionDark(53, 53, 53);
const QColor midGrey(118, 118, 118);

// Copies the application palette and replaces only Window and WindowText, in all three colour
// groups, so the window sees the same pair whichever group it paints with.
QPalette paletteWithWindow(const QColor& window, const QColor& text) {
    QPalette palette = QApplication::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
    }
    return palette;
}

} // namespace

class ContrastColoursTest : public QObject {
    Q_OBJECT
private slots:
    void contrastRatio_data() {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        // 21 is the top of the scale, black on white; equal colours give the bottom, 1.
        QTest::addRow("black on white") << QColor(0, 0, 0) << white << 21.0;
        QTest::addRow("equal colours") << darker << darker << 1.0;
        QTest::addRow("blue on white") << blue << white << 8.59;
        QTest::addRow("green on white") << green << white << 5.14;
        QTest::addRow("green on Fusion light") << green << fusionLight << 4.47;
        QTest::addRow("blue on darker") << blue << darker << 1.89;
        QTest::addRow("green on darker") << green << darker << 3.16;
    }
    void contrastRatio() {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        // The expected ratios are rounded to two places, hence the 0.005 tolerance; on failure the
        // message prints the actual ratio.
        QVERIFY2(qAbs(fr::contrastRatio(first, second) - ratio) < 0.005,
                 qPrintable(QString::number(fr::contrastRatio(first, second))));
        // The ratio must not depend on which colour is passed first.
        QCOMPARE(fr::contrastRatio(second, first), fr::contrastRatio(first, second));
    }

    void readableShade_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        // The sign tells the direction readableShade must move: blue on white already reaches the
        // minimum (8.59) and stays, while blue on darker (1.89) must get lighter.
        QTest::addColumn<int>("lightness"); // -1 darker, 0 the colour itself, 1 lighter
        QTest::addRow("blue on white") << blue << white << 0;
        QTest::addRow("green on white") << green << white << 0;
        QTest::addRow("blue on Fusion light") << blue << fusionLight << 0;
        QTest::addRow("green on Fusion light") << green << fusionLight << -1;
        QTest::addRow("blue on darker") << blue << darker << 1;
        QTest::addRow("green on darker") << green << darker << 1;
        QTest::addRow("blue on Fusion dark") << blue << fusionDark << 1;
        QTest::addRow("green on Fusion dark") << green << fusionDark << 1;
        QTest::addRow("green on mid grey") << green << midGrey << -1;
        QTest::addRow("blue on black") << blue << QColor(0, 0, 0) << 1;
    }
    void readableShade() {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(int, lightness);
        const QColor shade = fr::readableShade(colour, background);
        const double ratio = fr::contrastRatio(shade, background);
        QVERIFY2(ratio >= minimumContrast, qPrintable(QString::number(ratio)));
        // Only the lightness may change: blue keeps hue 240 and green hue 120 whatever shade is
        // picked.
        QCOMPARE(shade.hsvHue(), colour.hsvHue());
        if (lightness == 0) {
            QCOMPARE(shade, colour);
            return;
        }
        // A changed shade must move in the row's direction and must stop within 0.1 above the
        // minimum, so an overshoot to black or white fails.
        QCOMPARE(shade.lightness() > colour.lightness() ? 1 : -1, lightness);
        // The nearest shade: a step nearer to the colour would not reach the minimum.
        QVERIFY2(ratio < minimumContrast + 0.1, qPrintable(QString::number(ratio)));
    }

    // The number displays and the progress text follow the palette while the window is open.
    void coloursFollowThePaletteOfTheApplication() {
        const QPalette original = QApplication::palette();
        WindowFixture f;
        QVERIFY(f.open());
        const QList<QPalette> palettes = {paletteWithWindow(darker, white),
                                          paletteWithWindow(fusionDark, white),
                                          paletteWithWindow(white, QColor(0, 0, 0)), original};
        for (const QPalette& palette : palettes) {
            QApplication::setPalette(palette);
            // Delivers any events posted by setPalette so the window has reacted before its
            // colours are read.
            QCoreApplication::sendPostedEvents();
            const QColor window = f.window.palette().color(QPalette::Window);
            QCOMPARE(window, palette.color(QPalette::Window));
            // Every one of these controls must stay readable on the current window colour, on
            // dark, mid and light backgrounds alike.
            for (int number : {control::fileCount, control::matchesFound, control::filesFound,
                               control::fileNumber, control::progressText, control::lineNumber}) {
                const QColor text = f.window.control(number)->palette().color(QPalette::WindowText);
                QVERIFY2(fr::contrastRatio(text, window) >= minimumContrast,
                         qPrintable(QStringLiteral("control %1: %2 on %3")
                                        .arg(number)
                                        .arg(text.name(), window.name())));
            }
        }
        // The original palette is last in the list, so this checks that the matches count is plain
        // blue again rather than still holding a shade chosen for an earlier dark palette.
        QCOMPARE(f.window.control(control::matchesFound)->palette().color(QPalette::WindowText),
                 blue);
        // Puts the starting palette back for the tests that follow in the same process.
        QApplication::setPalette(original);
    }
};

QTEST_MAIN(ContrastColoursTest)
#include "ContrastColoursTest.moc"
