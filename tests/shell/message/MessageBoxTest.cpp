/*
 * Tests MessageBox, the one-button message dialog. The text is split at '|' into lines, tabs are
 * expanded, and trailing spaces are dropped only at the very end of the text. Lines are wrapped
 * within 200 horizontal dialog units, and the box is sized and laid out in dialog units. Screen
 * readers see the box as an alert, and only its button closes it. showMessage returns 1 and gives
 * the focus back. Placement centres the box over its owner but keeps it on the screen.
 */
#include "shell/message/MessageBox.h"

#include "engine/run/WindowOps.h"
#include "shell/message/MessageText.h"
#include "tests/shell/message/MessageTests.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using fr::MessageBox;

namespace {

const QString caption = QStringLiteral("Find & Replace");

// Pads with spaces to width characters and never cuts longer text, so padded("A.TXT", 13) adds
// eight spaces.
QString padded(const QString& text, int width) {
    return text.leftJustified(width, u' ');
}

// Trailing spaces are left out of the measure, since a line before a bar keeps its padding.
int widestLine(const MessageBox& box) {
    const QFontMetrics metrics(box.font());
    int widest = 0;
    for (const QString& line : box.lines())
        widest = std::max(widest, metrics.horizontalAdvance(fr::withoutTrailingSpaces(line)));
    return widest;
}

} // namespace

void MessageBoxTest::linesFollowBarsAndKeepInnerSpaces_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // The first line keeps the eight padding spaces after "A.TXT" because a bar follows them. The
    // padding after "File Not Found" ends the text, so it is dropped.
    QTest::addRow("open error") << "An error occurred while opening: " + padded("A.TXT", 13) +
                                       "|Error: (2) " + padded("File Not Found", 80)
                                << QStringList{"An error occurred while opening: A.TXT        ",
                                               "Error: (2) File Not Found"};
    QTest::addRow("one line") << "Short" << QStringList{"Short"};
    // Only the spaces at the end of the text go; the run inside the line stays.
    QTest::addRow("inner spaces stay") << "a    b   " << QStringList{"a    b"};
    // A bar at either end, or two bars together, give an empty line, so these four bars give five
    // lines.
    QTest::addRow("bars at ends and doubled") << "|a||b|" << QStringList{"", "a", "", "b", ""};
    QTest::addRow("ampersand is plain") << "A & B" << QStringList{"A & B"};
    // A tab runs to the next multiple of eight columns. After "ab", two columns wide, it adds six
    // spaces; at a line's start it adds eight.
    QTest::addRow("tabs expanded") << "ab\tc|\td" << QStringList{"ab      c", "        d"};
    // fr::shownBar is displayed as '|' inside its line instead of splitting it.
    QTest::addRow("shown bar stays in its line")
        << QString("p") + QChar(fr::shownBar) + "q.TXT|next" << QStringList{"p|q.TXT", "next"};
}

void MessageBoxTest::linesFollowBarsAndKeepInnerSpaces() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const MessageBox box(nullptr, text, caption, "OK");
    QCOMPARE(box.lines(), lines);
    // The label shows the lines joined by newlines, so the label text always agrees with lines().
    QCOMPARE(box.textLabel()->text(), lines.join(u'\n'));
}

void MessageBoxTest::longLineWrapsAtWordBoundary() {
    // The padded text is wider than 200 units, so it breaks at a space. Joining the two lines with
    // one space restores the text, so the break uses exactly one space.
    const QString text =
        "The line-length of " + padded("A.TXT", 13) + "exceeds 256. Can not process this file";
    const MessageBox box(nullptr, text, caption, "OK");
    QCOMPARE(box.lines().size(), 2);
    QVERIFY(box.lines()[0].startsWith("The line-length of A.TXT        exceeds"));
    QCOMPARE(box.lines().join(u' '), text);
    QVERIFY(widestLine(box) <= box.units().toPixelsX(200));

    const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    // The label is its widest line plus 10 pixels. The box adds the icon and 20 units across, and
    // the label starts 5 units, the icon and another 5 units from the left.
    QCOMPARE(box.textLabel()->width(), widestLine(box) + 10);
    QCOMPARE(box.width(), box.textLabel()->width() + iconSize + box.units().toPixelsX(20));
    QCOMPARE(box.textLabel()->x(), box.units().toPixelsX(5) + iconSize + box.units().toPixelsX(5));
}

void MessageBoxTest::wordWiderThanWrapWidthIsBroken() {
    // A 300-letter word has no space to break at, so it is cut inside the word. Joining the pieces
    // with nothing restores it, so no character is lost or added.
    const QString text(300, u'W');
    const MessageBox box(nullptr, text, caption, "OK");
    QVERIFY(box.lines().size() > 1);
    QCOMPARE(box.lines().join(QString()), text);
    QVERIFY(widestLine(box) <= box.units().toPixelsX(200));
}

void MessageBoxTest::shortTextGetsMinimumHeightAndCentredButton() {
    const MessageBox box(nullptr, "Hi", caption, "OK");
    const auto& units = box.units();
    // Even for "Hi" the content area is 45 units high. The 50 by 14 unit button sits right under
    // it, centred to within a pixel, with 5 units of margin below. The label is centred vertically
    // within a pixel.
    QCOMPARE(box.contentHeight(), units.toPixelsY(45));

    const QRect button = box.button()->geometry();
    QCOMPARE(button.size(), QSize(units.toPixelsX(50), units.toPixelsY(14)));
    QCOMPARE(button.top(), box.contentHeight());
    QVERIFY(std::abs(button.left() - (box.width() - button.right() - 1)) <= 1);
    QCOMPARE(box.height(), box.contentHeight() + units.toPixelsY(14) + units.toPixelsY(5));

    const QRect text = box.textLabel()->geometry();
    QVERIFY(std::abs(text.top() - (box.contentHeight() - text.bottom() - 1)) <= 1);
}

void MessageBoxTest::captionAndButton() {
    // Trailing spaces are cut from the caption. The button text keeps its '&' as a mnemonic
    // marker.
    const MessageBox box(nullptr, "Hi", "Find & Replace   ", "&Okay");
    QCOMPARE(box.windowTitle(), QStringLiteral("Find & Replace"));
    QCOMPARE(box.button()->text(), QStringLiteral("&Okay"));
    QVERIFY(box.button()->isDefault());
    // The title bar offers no close button and no system menu.
    QVERIFY(!(box.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(box.windowFlags() & Qt::WindowSystemMenuHint));
}

void MessageBoxTest::isAnAlertForScreenReaders() {
    const QString text = "The line-length of " + padded("A.TXT", 13) +
                         "exceeds 256. Can not process this file|next  ";
    const MessageBox box(nullptr, text, caption, "OK");
    // queryAccessibleInterface takes a non-const object, so const_cast is needed on the const box.
    QAccessibleInterface* alert =
        QAccessible::queryAccessibleInterface(const_cast<MessageBox*>(&box));
    QCOMPARE(alert->role(), QAccessible::AlertMessage);
    QCOMPARE(alert->text(QAccessible::Name), caption);
    // The text is said once, by the label: screen readers read an alert's description too.
    QCOMPARE(alert->text(QAccessible::Description), QString());
    // The alert's children are, in order, the icon, named "Error", and the text label.
    QAccessibleInterface* icon = alert->child(0);
    QCOMPARE(icon->role(), QAccessible::Graphic);
    QCOMPARE(icon->text(QAccessible::Name), QStringLiteral("Error"));
    // The label's name is the text with its line breaks, not broken where the box wraps it.
    QAccessibleInterface* label = alert->child(1);
    QCOMPARE(label->object(), box.textLabel());
    QCOMPARE(label->text(QAccessible::Name),
             "The line-length of A.TXT        exceeds 256. Can not process this file\nnext");
    // The shown label text has more line breaks than the one bar in the text, which shows that the
    // wrap added breaks the accessible name leaves out.
    QVERIFY(box.textLabel()->text().count(u'\n') > 1);
}

void MessageBoxTest::onlyTheButtonCloses_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");

    // Esc is the only key in the table that leaves the box open. Enter, keypad Enter and Space
    // press the focused button.
    QTest::addRow("Esc") << int(Qt::Key_Escape) << false;
    QTest::addRow("Enter") << int(Qt::Key_Return) << true;
    QTest::addRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::addRow("Space") << int(Qt::Key_Space) << true;
}

void MessageBoxTest::onlyTheButtonCloses() {
    QFETCH(int, key);
    QFETCH(bool, closes);
    MessageBox box(nullptr, "Hi", caption, "OK");
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(QApplication::focusWidget(), box.button());

    // close() is refused while the box is shown.
    QVERIFY(!box.close());
    QVERIFY(box.isVisible());

    QTest::keyClick(box.button(), Qt::Key(key));
    QCOMPARE(box.isVisible(), !closes);
    if (closes)
        QCOMPARE(box.result(), 1);
    else
        box.button()->click();
    QVERIFY(!box.isVisible());
}

void MessageBoxTest::focusGoesBackAndResultIsOne() {
    QWidget owner;
    auto* layout = new QVBoxLayout(&owner);
    auto* first = new QLineEdit(&owner);
    auto* second = new QLineEdit(&owner);
    layout->addWidget(first);
    layout->addWidget(second);
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    second->setFocus();
    QCOMPARE(QApplication::focusWidget(), second);

    QString shownText;
    // The zero-delay timer fires inside the modal loop that showMessage runs. The box is therefore
    // the active modal widget, and Enter on its button ends the loop.
    QTimer::singleShot(0, [&shownText] {
        auto* box = qobject_cast<MessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownText = box->textLabel()->text();
        QTest::keyClick(box->button(), Qt::Key_Return);
    });
    // showMessage returns the box's result of 1. The owner's focus goes back to the second entry
    // it had before the box. QTRY_COMPARE waits for the application-wide focus to get there.
    QCOMPARE(fr::showMessage(&owner, "Gone|again  ", caption, "OK"), 1);
    QCOMPARE(shownText, QStringLiteral("Gone\nagain"));
    QCOMPARE(owner.focusWidget(), second);
    QTRY_COMPARE(QApplication::focusWidget(), second);
}

void MessageBoxTest::placement_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QPoint>("topLeft");

    // Expected positions follow one rule. The box is centred on the part of the owner that lies on
    // the screen, or on the screen itself if no part of the owner does, and is then moved to lie
    // fully on the screen.
    const QRect screen(0, 0, 1000, 800);
    QTest::addRow("centred over owner")
        << QRect(100, 100, 400, 300) << screen << QSize(200, 100) << QPoint(200, 200);
    // The visible part of the owner runs from x 0 to 200. A 100-wide box centred on x 100 starts
    // at 50; vertically, 250 minus 50 gives 200.
    QTest::addRow("owner partly off the left edge")
        << QRect(-200, 100, 400, 300) << screen << QSize(100, 100) << QPoint(50, 200);
    // Centred at (950, 750), the 300-square box would start at (800, 600) and pass the edge. It is
    // moved to end at 1000 and 800, giving (700, 500).
    QTest::addRow("pushed back onto the screen")
        << QRect(900, 700, 100, 100) << screen << QSize(300, 300) << QPoint(700, 500);
    // With the owner off the screen, the box is centred on the screen: (1000 − 200) / 2 = 400 and
    // (800 − 100) / 2 = 350.
    QTest::addRow("owner off screen: centred on screen")
        << QRect(2000, 2000, 100, 100) << screen << QSize(200, 100) << QPoint(400, 350);
    // A box larger than the screen takes the screen's top-left corner.
    QTest::addRow("larger than the screen")
        << QRect(0, 0, 100, 100) << screen << QSize(1200, 900) << QPoint(0, 0);
}

void MessageBoxTest::placement() {
    QFETCH(QRect, owner);
    QFETCH(QRect, screen);
    QFETCH(QSize, box);
    QFETCH(QPoint, topLeft);
    QCOMPARE(MessageBox::placement(owner, screen, box), topLeft);
}
