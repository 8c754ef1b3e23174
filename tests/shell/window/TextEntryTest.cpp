/*
 * Tests TextEntry, the line edit used for the mask, search and replacement. It measures content in
 * bytes of the window's character set and refuses what does not fit, with a beep. It also trims a
 * paste to the room left, makes Ctrl+Z put back the last accepted value, and signals accepted only
 * when the focus moves on within the window after a change. The helpers paste and undo either by
 * key or through the line edit's context menu. Most tests open the main window through
 * WindowFixture, some with a chosen character set, while the last builds a bare TextEntry beside a
 * plain line edit.
 */
#include "shell/window/TextEntry.h"

#include "WindowFixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace fr;

namespace {

// Lets one data row choose how the paste or undo is made, so every path is checked against the
// same expectations.
enum class PasteBy { CtrlV, ShiftInsert, Menu };
enum class UndoBy { CtrlZ, Menu };
/// What happened to the entries before a Ctrl+Z.
enum class Before { NothingAccepted, RefusedMask, RefusedOk, Run, TrailingSpaces };

/// Runs the context menu's action whose text starts with `label`, as a click on it would.
void chooseFromContextMenu(QLineEdit* edit, const char* label) {
    // A keyboard-reason context menu event makes QLineEdit build its standard menu as a child,
    // which findChild then locates.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                            edit->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(edit, &event);
    auto* menu = edit->findChild<QMenu*>();
    QVERIFY(menu != nullptr);
    QAction* chosen = nullptr;
    // Compares against QLineEdit's translated label with startsWith, as an action's text can carry
    // more after the label. If several actions match, the last one is taken.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QLineEdit::tr(label)))
            chosen = action;
    QVERIFY(chosen != nullptr && chosen->isEnabled());
    // The menu is closed before the action runs, as it would be after a real click.
    menu->close();
    chosen->trigger();
}

void paste(QLineEdit* edit, PasteBy by) {
    switch (by) {
    case PasteBy::CtrlV:
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case PasteBy::ShiftInsert:
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case PasteBy::Menu:
        chooseFromContextMenu(edit, "&Paste");
        break;
    }
}

void undo(QLineEdit* edit, UndoBy by) {
    if (by == UndoBy::Menu)
        chooseFromContextMenu(edit, "&Undo");
    else
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
}

} // namespace

// Required so that QTest data columns can hold these enums.
Q_DECLARE_METATYPE(PasteBy)
Q_DECLARE_METATYPE(UndoBy)
Q_DECLARE_METATYPE(Before)

/// The entries count their widths in bytes of the program's character set.
class TextEntryTest : public QObject {
    Q_OBJECT
private slots:
    void refusesWhatDoesNotFit_data() {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("beeps");
        // É takes two bytes in UTF-8 but one in Latin-1. In the 13-byte mask, thirteen of them fit
        // in Latin-1, but only six (12 bytes) fit in UTF-8, where the seventh is refused.
        const QString e13(13, QChar(0xE9));
        // Typing beeps once per refused key: 15 letters typed into 13 places give 2 beeps.
        QTest::addRow("ascii mask over 13") << "UTF-8" << control::maskEntry << "ABCDEFGHIJKLMNO"
                                            << "ABCDEFGHIJKLM" << QByteArray("ABCDEFGHIJKLM") << 2;
        QTest::addRow("two-byte letters in UTF-8")
            << "UTF-8" << control::maskEntry << QString(7, QChar(0xE9)) << QString(6, QChar(0xE9))
            << QString(6, QChar(0xE9)).toUtf8() << 1;
        QTest::addRow("one-byte letters in Latin-1")
            << "ISO-8859-1" << control::maskEntry << e13 << e13 << QByteArray(13, '\xE9') << 0;
        // The euro sign has no Latin-1 byte, so it is refused with one beep while the letters
        // around it are kept.
        QTest::addRow("not in the set")
            << "ISO-8859-1" << control::searchEntry << QString::fromUtf8("a\u20ACb") << "ab"
            << QByteArray("ab") << 1;
    }
    void refusesWhatDoesNotFit() {
        QFETCH(QString, charset);
        QFETCH(int, entry);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QByteArray, stored);
        QFETCH(int, beeps);
        // The fixture opens the window with the row's character set, which decides byte widths.
        WindowFixture f(charset.toLatin1().constData());
        QVERIFY(f.open());
        auto* edit = f.control<QLineEdit>(entry);
        edit->setFocus();
        typeText(edit, typed);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(f.beeps, beeps);

        // Leaving the entry accepts it, so the stored bytes can be compared against the row.
        QTest::keyClick(edit, Qt::Key_Tab);
        // Each entry stores into its own variable: the mask into FileMask, the search into
        // SearchText.
        const std::string_view value =
            entry == control::maskEntry ? f.state.FileMask.clipped() : f.state.SearchText.clipped();
        QCOMPARE(QByteArray(value.data(), static_cast<qsizetype>(value.size())), stored);
    }

    void pasteKeepsWhatFits_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength"); // 0: the cursor is at selectionStart
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<PasteBy>("by");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("beeps");
        // A paste keeps as much as fits and beeps once for the rest. In the search entry, "ab"
        // with the cursor at 1 keeps 62 of the 70 pasted x's, implying a 64-byte width, and leaves
        // the cursor at 63.
        const QString x70(70, u'x');
        QTest::addRow("empty entry") << control::maskEntry << "" << 0 << 0 << "ABCDEFGHIJKLMNOPQRST"
                                     << PasteBy::CtrlV << "ABCDEFGHIJKLM" << 13 << 1;
        QTest::addRow("inside text")
            << control::searchEntry << "ab" << 1 << 0 << x70 << PasteBy::ShiftInsert
            << u'a' + x70.first(62) + u'b' << 63 << 1;
        // Replacing the five selected letters leaves 8 of the 13 places used, so only "12345" is
        // pasted and the cursor ends at 7.
        QTest::addRow("over a selection")
            << control::maskEntry << "ABCDEFGHIJKLM" << 2 << 5 << "123456789" << PasteBy::Menu
            << "AB12345HIJKLM" << 7 << 1;
        // 3 + 10 is exactly 13 bytes with no beep, while 3 + 11 drops the last letter and beeps.
        QTest::addRow("exactly filling") << control::maskEntry << "ABC" << 3 << 0 << "DEFGHIJKLM"
                                         << PasteBy::CtrlV << "ABCDEFGHIJKLM" << 13 << 0;
        QTest::addRow("one over") << control::maskEntry << "ABC" << 3 << 0 << "DEFGHIJKLMN"
                                  << PasteBy::CtrlV << "ABCDEFGHIJKLM" << 13 << 1;
        // Nothing fits, so the text and cursor are unchanged and the paste only beeps.
        QTest::addRow("into a full entry") << control::maskEntry << "ABCDEFGHIJKLM" << 0 << 0 << "Z"
                                           << PasteBy::Menu << "ABCDEFGHIJKLM" << 0 << 1;
        QTest::addRow("fits") << control::replaceEntry << "foo" << 0 << 0 << "bar "
                              << PasteBy::ShiftInsert << "bar foo" << 4 << 0;
        // Kept as they come, as Qt's line edit keeps them.
        QTest::addRow("a tab and a line end") << control::searchEntry << "" << 0 << 0 << "a\tb\r\nc"
                                              << PasteBy::CtrlV << "a\tb\r\nc" << 6 << 0;
        // "A" takes 1 byte and six é take 12, so the seventh é would make 15 and is dropped.
        QTest::addRow("two-byte letters")
            << control::maskEntry << "A" << 1 << 0 << QString(7, QChar(0xE9)) << PasteBy::CtrlV
            << u'A' + QString(6, QChar(0xE9)) << 7 << 1;
    }
    void pasteKeepsWhatFits() {
        QFETCH(int, entry);
        QFETCH(QString, before);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QString, pasted);
        QFETCH(PasteBy, by);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(int, beeps);
        WindowFixture f;
        f.createFile(QStringLiteral("A.TXT"));
        QVERIFY(f.open());
        auto* edit = f.control<QLineEdit>(entry);
        edit->setFocus();
        edit->setText(before);
        if (selectionLength > 0)
            edit->setSelection(selectionStart, selectionLength);
        else
            edit->setCursorPosition(selectionStart);
        QGuiApplication::clipboard()->setText(pasted);

        paste(edit, by);
        QCOMPARE(edit->text(), after);
        // A paste over a selection must not leave anything selected.
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(edit->cursorPosition(), cursor);
        QCOMPARE(f.beeps, beeps);
    }

    void ctrlZPutsBackTheVariablesValue_data() {
        QTest::addColumn<Before>("before");
        QTest::addColumn<UndoBy>("by");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        // The value put back is the variable's, not the text last shown. A refused mask or a
        // refused Ok still leaves what was stored, and after trailing spaces the stored "bar"
        // comes back without them. The beeps come from the refusals, not from the undo.
        QTest::addRow("never accepted")
            << Before::NothingAccepted << UndoBy::CtrlZ << control::replaceEntry << "" << 0;
        QTest::addRow("after a refused mask")
            << Before::RefusedMask << UndoBy::CtrlZ << control::maskEntry << "*.DOC" << 1;
        QTest::addRow("after a refused Ok")
            << Before::RefusedOk << UndoBy::Menu << control::searchEntry << "" << 1;
        QTest::addRow("after a run")
            << Before::Run << UndoBy::CtrlZ << control::searchEntry << "foo" << 0;
        QTest::addRow("after trailing spaces")
            << Before::TrailingSpaces << UndoBy::CtrlZ << control::replaceEntry << "bar" << 0;
        QTest::addRow("after trailing spaces, from the menu")
            << Before::TrailingSpaces << UndoBy::Menu << control::replaceEntry << "bar" << 0;
    }
    void ctrlZPutsBackTheVariablesValue() {
        QFETCH(Before, before);
        QFETCH(UndoBy, by);
        QFETCH(int, entry);
        QFETCH(QString, shown);
        QFETCH(int, beeps);
        WindowFixture f;
        f.createFile(QStringLiteral("A.TXT"));
        QVERIFY(f.open());
        auto* edit = f.control<QLineEdit>(entry);
        switch (before) {
        // *.DOC selects no file, so the mask is stored but refused with one beep.
        case Before::RefusedMask: // the mask selects nothing
            typeText(edit, QStringLiteral("*.DOC"));
            QTest::keyClick(edit, Qt::Key_Tab);
            break;
        case Before::RefusedOk: // Ok without a search text
            f.setInputs("*.TXT", "", "bar");
            QTest::mouseClick(f.control<QPushButton>(control::okButton), Qt::LeftButton);
            break;
        case Before::Run:
            f.setInputs("*.TXT", "foo", "bar");
            QTest::mouseClick(f.control<QPushButton>(control::okButton), Qt::LeftButton);
            QCOMPARE(f.runs, 1);
            break;
        case Before::TrailingSpaces: // "bar   " typed and accepted
            edit->setFocus();
            typeText(edit, QStringLiteral("bar   "));
            QTest::keyClick(edit, Qt::Key_Tab);
            QCOMPARE(f.state.ReplaceText.clipped(), "bar");
            QCOMPARE(edit->text(), QStringLiteral("bar   "));
            break;
        case Before::NothingAccepted:
            break;
        }
        edit->setFocus();
        // Moves the cursor to the end without selecting, so "xy" is appended rather than replacing
        // the text.
        edit->end(false);
        typeText(edit, QStringLiteral("xy"));

        undo(edit, by);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(edit->selectedText(), shown);
        // An empty value leaves nothing selected, and then selectionStart reports -1.
        QCOMPARE(edit->selectionStart(), shown.isEmpty() ? -1 : 0);
        QCOMPARE(f.beeps, beeps);
        // What Ctrl+Z put back is the value: leaving the entry accepts nothing.
        f.state.MatchesFound = 7;
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(f.state.MatchesFound, 7);
    }

    // A 13-byte entry in a bare window, with a second line edit that can take the focus from it.
    void acceptedWhenTheFocusMovesOnAfterAChange() {
        const Charset charset("UTF-8");
        QWidget window;
        auto* entry = new TextEntry(charset, 13, &window);
        auto* next = new QLineEdit(&window);
        next->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy accepted(entry, &TextEntry::accepted);

        entry->setFocus();
        next->setFocus();
        QCOMPARE(accepted.count(), 0); // unchanged

        entry->setFocus();
        QTest::keyClicks(entry, QStringLiteral("abc"));
        // Activating another window takes the focus out of this one, which must not count as
        // moving on.
        QWidget otherWindow;
        otherWindow.show();
        otherWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otherWindow));
        QCOMPARE(accepted.count(), 0); // the focus went to another window

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // On reactivation the focus returns to the entry with its change still pending, so moving
        // to the next edit accepts it once.
        QCOMPARE(QApplication::focusWidget(), entry);
        next->setFocus();
        QCOMPARE(accepted.count(), 1);

        // showValue sets the text as the new unchanged baseline, so leaving the entry afterwards
        // signals nothing.
        entry->showValue("abc");
        entry->setFocus();
        next->setFocus();
        QCOMPARE(accepted.count(), 1); // unchanged since shown
    }
};

QTEST_MAIN(TextEntryTest)
#include "TextEntryTest.moc"
