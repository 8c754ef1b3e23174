#include "WindowFixture.h"
#include "shell/window/ControlTable.h"
#include "shell/window/TextRoom.h"
#include "shell/window/WindowServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

using namespace fr;

namespace {

// The smallest clear space, in pixels, between a text and the control to its right.
constexpr int clearance = textClearance;
constexpr int border = 2; // of the panel and of the entries, outside an entry's rectangle

struct Neighbours {
    int left;
    int right; // panel: the panel's right border
};

// Each control with a text and the control to its right, row by row.
using namespace control;
constexpr Neighbours neighbours[] = {
    {maskPrompt, maskEntry},
    {fileCountPrompt, fileCount},
    {fileCount, panel},
    {searchPrompt, searchEntry},
    {replacePrompt, replaceEntry},
    {caseCheckBox, panel},
    {matchesFoundPrompt, matchesFound},
    {matchesFound, filesFoundPrompt},
    {filesFoundPrompt, filesFound},
    {filesFound, panel},
    {fileNumber, progressText},
    {progressText, lineNumber},
    {lineNumber, panel},
};

// Controls whose left edges share a column of the window's table.
const QList<QList<int>> columns = {
    {maskPrompt, searchPrompt, replacePrompt, matchesFoundPrompt, fileNumber},
    {maskEntry, searchEntry, replaceEntry, caseCheckBox, matchesFound, progressText},
    {fileCountPrompt, filesFoundPrompt},
    {fileCount, filesFound},
};

bool isEntry(int number) {
    return definitionOf(number)->kind == ControlKind::Entry;
}

/// The left end of the room that a control leaves to a text on its left.
int leftEdge(const MainWindow& window, int number) {
    if (number == panel)
        return window.control(panel)->geometry().right() + 1 - border;
    return window.control(number)->x() - (isEntry(number) ? border : 0);
}

/// Where a control's text ends: its width, or the width of its text if that is larger.
int textEnd(const MainWindow& window, int number) {
    QWidget* widget = window.control(number);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    int extent = widget->fontMetrics().horizontalAdvance(text.remove(QLatin1Char('&')));
    return widget->x() + std::max(widget->width(), extent);
}

QString describe(const MainWindow& window, int number) {
    QWidget* widget = window.control(number);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    return QStringLiteral("%1 '%2' at %3..%4")
        .arg(number)
        .arg(text)
        .arg(widget->x())
        .arg(widget->geometry().right());
}

/// Fills the number displays with their widest texts, of digits or of number signs, and
/// the progress text with a typical one.
void showWideValues(WindowFixture& f, bool numberSigns) {
    const std::int32_t scale = numberSigns ? 10 : 1;
    f.state.FileCount = 8888 * scale;
    f.state.MatchesFound = 8888888 * scale;
    f.state.FilesFound = 8888 * scale;
    f.state.FileNo = 8888 * scale;
    f.state.LineNo = 888888 * scale;
    for (int number : {control::fileCount, control::matchesFound, control::filesFound,
                       control::fileNumber, control::lineNumber})
        f.window.showVariable(number);
    f.window.services().SetControlText(control::progressText, "Writing: CHANGES8.TXT");
    f.window.services().showPendingValues();
}

} // namespace

/// Every text of the window has room, and the table's columns and their order hold, with
/// the fonts that desktops use, at the sizes they use and at the scale of the process.
class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QApplication::setFont(QFont()); }

    void everyTextHasRoom_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        for (const char* family : {"DejaVu Sans", "Noto Sans", "Liberation Sans", "Cantarell"})
            for (int points = 8; points <= 12; ++points)
                QTest::addRow("%s %d pt", family, points) << QString::fromLatin1(family) << points;
    }
    void everyTextHasRoom() {
        QFETCH(QString, family);
        QFETCH(int, points);
        QVERIFY2(QFontDatabase::families().contains(family), "the font is not installed");
        QApplication::setFont(QFont(family, points));

        for (bool numberSigns : {false, true}) {
            WindowFixture f;
            const MainWindow& window = f.window;
            showWideValues(f, numberSigns);
            for (const auto& [left, right] : neighbours) {
                const int room = leftEdge(window, right) - textEnd(window, left);
                QVERIFY2(room >= clearance,
                         qPrintable(QStringLiteral("%1 ends %2 px before %3")
                                        .arg(describe(window, left))
                                        .arg(room)
                                        .arg(right == panel ? QStringLiteral("the panel")
                                                            : describe(window, right))));
            }
            checkUnclippedHeights(window);
            checkButtons(window);
            checkColumns(window);
        }
    }

private:
    void checkUnclippedHeights(const MainWindow& window) {
        for (int number = maskPrompt; number <= lineNumber; ++number) {
            QWidget* widget = window.control(number);
            // An entry draws its line of text with a margin of a pixel above and below it.
            const int needed =
                isEntry(number) ? widget->fontMetrics().height() + 2 : widget->sizeHint().height();
            QVERIFY2(widget->height() >= needed, qPrintable(describe(window, number)));
            QVERIFY(window.control(panel)->geometry().contains(widget->geometry()));
        }
    }

    void checkButtons(const MainWindow& window) {
        const int margin = window.style()->pixelMetric(QStyle::PM_ButtonMargin);
        const QRect panelArea = window.control(panel)->geometry();
        for (int number : {control::okButton, control::cancelButton}) {
            auto* button = qobject_cast<QAbstractButton*>(window.control(number));
            const int text =
                button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
            QVERIFY2(text + 2 * margin <= button->width(), qPrintable(describe(window, number)));
            QVERIFY(button->height() >= button->fontMetrics().height() + margin);
            QVERIFY(button->y() > panelArea.bottom());
            QVERIFY(window.rect().contains(button->geometry()));
        }
        // The buttons stay centred under the panel, within a dialog unit.
        const int left = window.control(control::okButton)->x() - panelArea.x();
        const int right =
            panelArea.right() - window.control(control::cancelButton)->geometry().right();
        const int unit = window.width() / 230 + 1;
        QVERIFY2(qAbs(left - right) <= unit + 1,
                 qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        QVERIFY(window.rect().contains(panelArea));
    }

    void checkColumns(const MainWindow& window) {
        int previous = -1;
        for (const QList<int>& column : columns) {
            const int x = window.control(column.front())->x();
            QVERIFY(x > previous);
            for (int number : column)
                QCOMPARE(window.control(number)->x(), x);
            previous = x;
        }
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
