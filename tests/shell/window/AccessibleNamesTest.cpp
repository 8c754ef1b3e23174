/*
 * Checks the main window as screen readers see it through Qt accessibility, using a WindowFixture
 * opened afresh for each test. It covers the dialog's role, name and ordered children, and the
 * names of the check box, counters and progress text. It also covers the counters' label
 * relations, the notification that announces values changing away from the focus, the order of
 * focus and selection events on the entries, and an entry's text interface. Display values are set
 * through the fixture's state and pushed with the window services' Redisplay or SetControlText,
 * then showPendingValues, before a name is read.
 */
#include "shell/window/AccessibleNames.h"

#include "WindowFixture.h"
#include "shell/window/WindowServices.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace fr;

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The accessible name of the fixture window's control with the given control number.
QString nameOf(const WindowFixture& f, int control) {
    return accessible(f.window.control(control))->text(QAccessible::Name);
}

/// The order in which the entries gain the focus and change their selections, which is the
/// order in which Qt tells screen readers of them: "focus <name>", "selection <name> <text>".
class EntryEvents : public QObject {
public:
    // Watches the mask, search and replace entries. Focus-in events come through the event filter
    // and selection changes through the signal, both appended to seen in arrival order. A
    // selection change that leaves nothing selected is not recorded.
    explicit EntryEvents(const WindowFixture& f) {
        for (int number : {control::maskEntry, control::searchEntry, control::replaceEntry}) {
            auto* entry = f.control<QLineEdit>(number);
            entry->installEventFilter(this);
            connect(entry, &QLineEdit::selectionChanged, this, [this, entry] {
                if (entry->hasSelectedText())
                    seen << QStringLiteral("selection ") + nameOf(entry) + u' ' +
                                entry->selectedText();
            });
        }
    }
    // Entries read "focus <name>" or "selection <name> <selected text>", where name is the entry's
    // accessible name.
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            seen << QStringLiteral("focus ") + nameOf(watched);
        // Returning false passes the event on, so the entry still gains the focus.
        return false;
    }

private:
    // Takes the entry object itself, unlike the file-level nameOf, which takes a fixture and a
    // control number.
    static QString nameOf(QObject* entry) {
        return QAccessible::queryAccessibleInterface(entry)->text(QAccessible::Name);
    }
};

/// The name of the window's notification while it is shown, as a screen reader reads it.
QString announced(WindowFixture& f) {
    // Returns the name of the first notification child that is not invisible, or an empty string
    // when none is shown.
    QAccessibleInterface* window = accessible(&f.window);
    for (int i = 0; i < window->childCount(); ++i)
        if (QAccessibleInterface* child = window->child(i);
            child->role() == QAccessible::Notification && !child->state().invisible)
            return child->text(QAccessible::Name);
    return {};
}

/// Each child of the window as "role name", one to a line, as a screen reader lists them.
QString childrenOf(QAccessibleInterface* window) {
    QStringList lines;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        // The role is written in hexadecimal before the name. When indexOfChild disagrees with the
        // position, an extra line records it, so the mismatch shows up in the compared text.
        lines << QString::number(child->role(), 16) + u' ' + child->text(QAccessible::Name);
        if (window->indexOfChild(child) != i)
            lines << QStringLiteral("(index of the child above: %1)")
                         .arg(window->indexOfChild(child));
    }
    return lines.join(u'\n');
}

} // namespace

/// The main window as the accessibility interfaces show it to screen readers.
class AccessibleNamesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Each test gets a new, opened fixture, and cleanup destroys it, so no window state
        // carries into the next test.
        f = std::make_unique<WindowFixture>();
        QVERIFY(f->open());
    }
    void cleanup() { f.reset(); }

    void theWindowIsADialogWithoutDecorativeFrames() {
        QAccessibleInterface* window = accessible(&f->window);
        QCOMPARE(window->role(), QAccessible::Dialog);
        // In the expected list, each entry is named after the prompt before it, and each counter
        // is named by its prompt and value. File number, Progress and Line number are blank at the
        // start. The last child has no name while nothing is announced.
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Find & Replace"));
        // Roles in hexadecimal: 29 static text, 2a editable text, 2c check box, 2b button.
        QCOMPARE(childrenOf(window), QStringLiteral("29 File (-mask):\n"
                                                    "2a File (-mask):\n"
                                                    "29 Nr of files:\n"
                                                    "29 Nr of files: 0\n"
                                                    "29 Search for:\n"
                                                    "2a Search for:\n"
                                                    "29 Replace with:\n"
                                                    "2a Replace with:\n"
                                                    "2c NOT case sensitive\n"
                                                    "29 Matches found:\n"
                                                    "29 Files found:\n"
                                                    "29 Matches found: 0\n"
                                                    "29 Files found: 0\n"
                                                    "29 File number\n"
                                                    "29 Progress\n"
                                                    "29 Line number\n"
                                                    "2b Ok\n"
                                                    "2b Cancel\n"
                                                    "86 "));
    }

    void theCheckBoxIsNamedWithoutItsLeadingSpace() {
        // The check box's own text starts with a space, which the accessible name leaves out.
        QCOMPARE(nameOf(*f, control::caseCheckBox), QStringLiteral("NOT case sensitive"));
        QCOMPARE(f->control<QCheckBox>(control::caseCheckBox)->text(),
                 QStringLiteral(" NOT case sensitive"));
    }

    void displaysAreNamedByPromptAndValue_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<std::int32_t>("value");
        QTest::addColumn<QString>("name");
        QTest::addRow("files") << control::fileCount << 4 << "Nr of files: 4";
        // A count of 10000 is named with "####" in place of the number.
        QTest::addRow("too many files") << control::fileCount << 10000 << "Nr of files: ####";
        QTest::addRow("matches") << control::matchesFound << 1000000 << "Matches found: 1000000";
        QTest::addRow("files found") << control::filesFound << 12 << "Files found: 12";
        QTest::addRow("file number") << control::fileNumber << 3 << "File number: 3";
        // A file number of 0 leaves only the bare prompt, without a colon.
        QTest::addRow("file number blank") << control::fileNumber << 0 << "File number";
        QTest::addRow("line number") << control::lineNumber << 100000 << "Line number: 100000";
    }
    void displaysAreNamedByPromptAndValue() {
        QFETCH(int, control);
        QFETCH(std::int32_t, value);
        QFETCH(QString, name);
        // Only the tested control gets the row's value. The other counters are set to 0, so each
        // row checks a single display.
        f->state.FileCount = control == control::fileCount ? value : 0;
        f->state.MatchesFound = control == control::matchesFound ? value : 0;
        f->state.FilesFound = control == control::filesFound ? value : 0;
        f->state.FileNo = control == control::fileNumber ? value : 0;
        f->state.LineNo = control == control::lineNumber ? value : 0;
        f->window.services().Redisplay(control);
        // The name is read only after showPendingValues has followed the Redisplay.
        f->window.services().showPendingValues();
        QCOMPARE(nameOf(*f, control), name);
    }

    void theProgressTextIsNamedByItsText() {
        f->window.services().SetControlText(control::progressText, "Reading: A.TXT");
        f->window.services().showPendingValues();
        // The progress text is named with a "Progress: " prefix before its text.
        QCOMPARE(nameOf(*f, control::progressText), QStringLiteral("Progress: Reading: A.TXT"));
    }

    void countersAreLabelledByTheirPrompts_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("prompt");
        QTest::addRow("files") << control::fileCount << control::fileCountPrompt;
        QTest::addRow("matches") << control::matchesFound << control::matchesFoundPrompt;
        QTest::addRow("files found") << control::filesFound << control::filesFoundPrompt;
    }
    void countersAreLabelledByTheirPrompts() {
        QFETCH(int, control);
        QFETCH(int, prompt);
        const auto labels = accessible(f->window.control(control))->relations(QAccessible::Label);
        // Each counter has exactly one label relation, and it points at that counter's prompt
        // control.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), f->window.control(prompt));
    }

    void announcesWhatChangesOutOfFocus_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("run");
        QTest::addColumn<QString>("announcement");
        QTest::addRow("a mask that selects files") << "*.TXT" << false << "Nr of files: 2";
        QTest::addRow("a mask that selects none") << "*.DOC" << false << "Nr of files: 0";
        QTest::addRow("a run") << "" << true << "Matches found: 6, Files found: 2";
    }
    void announcesWhatChangesOutOfFocus() {
        QFETCH(QString, mask);
        QFETCH(bool, run);
        QFETCH(QString, announcement);
        // Nothing is announced before any value changes.
        QCOMPARE(announced(*f), QString());
        f->createFile(QStringLiteral("A.TXT"));
        f->createFile(QStringLiteral("B.TXT"));
        // The stubbed run sets both counts and redisplays both controls. The announcement joins
        // the two names with ", ".
        f->run = [&](WindowOps& ops) {
            f->state.MatchesFound = 6;
            f->state.FilesFound = 2;
            ops.Redisplay(control::matchesFound, control::filesFound);
        };
        if (run) {
            f->setInputs("*.TXT", "foo", "bar");
            QTest::mouseClick(f->control<QPushButton>(control::okButton), Qt::LeftButton);
        } else {
            // Typing a mask and leaving the entry with Tab recounts the files. With A.TXT and
            // B.TXT created, "*.TXT" gives 2 and "*.DOC" gives 0; neither count has the focus, so
            // it is announced.
            QTest::keyClicks(f->control<QLineEdit>(control::maskEntry), mask);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(announced(*f), announcement);
    }

    // A screen reader takes the last focus it hears of for where the focus is, and reads a
    // selection as news unless it comes after the focus.
    void theFocusComesBeforeTheSelection_data() {
        QTest::addColumn<bool>("refusedMask");
        QTest::addColumn<QStringList>("expected");
        // Tabbing away from a mask that selects no file first moves the focus to "Search for:".
        // The focus then returns to the mask entry, and the selection of its text is heard after
        // that last focus.
        QTest::addRow("a refused mask")
            << true
            << QStringList{
                   "focus Search for:", "focus File (-mask):", "selection File (-mask): *.DOC"};
        QTest::addRow("the window active again")
            << false << QStringList{"focus File (-mask):", "selection File (-mask): *.TXT"};
    }
    void theFocusComesBeforeTheSelection() {
        QFETCH(bool, refusedMask);
        QFETCH(QStringList, expected);
        f->createFile(QStringLiteral("A.TXT"));
        auto* mask = f->control<QLineEdit>(control::maskEntry);
        EntryEvents events(*f);
        if (refusedMask) {
            typeText(mask, QStringLiteral("*.DOC"));
            QTest::keyClick(mask, Qt::Key_Tab);
        } else {
            // As after a message box: the window is not active yet when the run ends.
            f->setInputs("*.TXT", "", "");
            f->control<QPushButton>(control::okButton)->setFocus();
            // Another window takes activation, so SelectControl runs while the main window is
            // inactive. Once the main window is active again, the mask entry's focus is reported
            // before its selection.
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            f->window.services().SelectControl(control::maskEntry);
            f->window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f->window));
        }
        // Posted events are delivered first, so queued focus and selection changes are recorded
        // before the comparison.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(events.seen, expected);
        QCOMPARE(f->focusedControl(), control::maskEntry);
    }

    void anEntrysTextIsOneRunOfAttributes() {
        typeText(f->control<QLineEdit>(control::maskEntry), QStringLiteral("*.txt"));
        QAccessibleTextInterface* text =
            accessible(f->window.control(control::maskEntry))->textInterface();
        QVERIFY(text != nullptr);
        int start = -1;
        int end = -1;
        // Offsets at the start, middle and end each report one attribute run covering all five
        // characters, with no attributes.
        for (int offset : {0, 4, 5}) {
            QCOMPARE(text->attributes(offset, &start, &end), QString());
            QCOMPARE(start, 0);
            QCOMPARE(end, 5);
        }
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("*.txt"));
        f->control<QLineEdit>(control::maskEntry)->setSelection(1, 3);
        // Selecting three characters from offset 1 gives one selection from 1 to 4, with the
        // cursor at its end, 4.
        text->selection(0, &start, &end);
        QCOMPARE(QList<int>({start, end, text->selectionCount(), text->cursorPosition()}),
                 QList<int>({1, 4, 1, 4}));
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
