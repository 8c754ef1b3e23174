/*
 * Drives the Find & Replace main window with simulated keys and clicks, then checks the shared
 * state, the label texts, the focus, and the counts of beeps and runs that WindowFixture records.
 * Each test starts from a fresh fixture holding two files, A.TXT and B.TXT, with the window
 * already open; cleanup destroys it, so nothing carries over between tests. The cases cover
 * accepting an entry when the focus leaves it, the checks made on Ok, Enter, Escape and Cancel,
 * Alt letters, tab order, Ctrl+Z, and a close request made during a run. Some tests flush posted
 * MetaCall events on the window, because a refused mask and a close only take effect through a
 * queued call.
 */
#include "WindowFixture.h"
#include "shell/window/WindowServices.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace fr;

namespace {

// Reads the text of the label numbered `number`, as the counters are shown in labels.
QString labelText(const WindowFixture& f, int number) {
    return f.control<QLabel>(number)->text();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A mask of *.TXT selects both files, giving the FileCount of 2 that later tests expect.
    void init() {
        f = std::make_unique<WindowFixture>();
        f->createFile(QStringLiteral("A.TXT"));
        f->createFile(QStringLiteral("B.TXT"));
        QVERIFY(f->open());
    }
    void cleanup() { f.reset(); }

    void showsItsStateRightAfterOpening() {
        QCOMPARE(f->window.windowTitle(), QStringLiteral("Find & Replace"));
        for (int entry : {control::maskEntry, control::searchEntry, control::replaceEntry})
            QCOMPARE(f->control<QLineEdit>(entry)->text(), QString());
        QVERIFY(f->control<QCheckBox>(control::caseCheckBox)->isChecked());
        QCOMPARE(f->state.IgnoreCase, 1);
        // The counters are right-aligned in fixed widths: four places for the file counts and
        // seven for the matches, so a zero shows as "   0" and "      0".
        QCOMPARE(labelText(*f, control::fileCount), QStringLiteral("   0"));
        QCOMPARE(labelText(*f, control::matchesFound), QStringLiteral("      0"));
        QCOMPARE(labelText(*f, control::filesFound), QStringLiteral("   0"));
        // These labels may hold padding spaces, so only emptiness after trimming is checked.
        QCOMPARE(labelText(*f, control::fileNumber).trimmed(), QString());
        QCOMPARE(labelText(*f, control::progressText), QString());
        QCOMPARE(labelText(*f, control::lineNumber).trimmed(), QString());
        QCOMPARE(f->focusedControl(), control::maskEntry);
    }

    void acceptsTheMaskWhenTheFocusLeaves_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("focus");
        QTest::addRow("selects files") << "*.TXT" << 2 << 0 << control::searchEntry;
        QTest::addRow("selects none") << "*.DOC" << 0 << 1 << control::maskEntry;
    }
    void acceptsTheMaskWhenTheFocusLeaves() {
        QFETCH(QString, mask);
        QFETCH(int, fileCount);
        QFETCH(int, beeps);
        QFETCH(int, focus);
        // Nonzero counters let the test see that accepting a new mask resets them, whether the
        // mask selects files or not.
        f->state.MatchesFound = 4;
        f->state.FilesFound = 1;
        QTest::keyClicks(f->control<QLineEdit>(control::maskEntry), mask);
        // The mask entry holds the focus, so the Tab goes to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A refused mask takes the focus back once the Tab's move is done.
        QCoreApplication::sendPostedEvents(&f->window, QEvent::MetaCall);

        // The mask is stored even when it selects nothing. Such a mask gives one beep and keeps
        // the focus in the mask entry with its whole text selected.
        QCOMPARE(f->state.FileMask.clipped(), mask.toStdString());
        QCOMPARE(f->state.FileCount, fileCount);
        QCOMPARE(f->state.MatchesFound, 0);
        QCOMPARE(f->state.FilesFound, 0);
        QCOMPARE(labelText(*f, control::fileCount).trimmed(), QString::number(fileCount));
        QCOMPARE(f->beeps, beeps);
        QCOMPARE(f->focusedControl(), focus);
        if (focus == control::maskEntry)
            QCOMPARE(f->control<QLineEdit>(control::maskEntry)->selectedText(), mask);
    }

    // Nothing was typed, so leaving the entry must neither reset the counters nor beep: only a
    // change is accepted.
    void leavingAnUnchangedEntryAcceptsNothing() {
        f->state.MatchesFound = 4;
        QTest::keyClick(f->control<QLineEdit>(control::maskEntry), Qt::Key_Tab);
        QCOMPARE(f->state.MatchesFound, 4);
        QCOMPARE(f->beeps, 0);
    }

    void checksTheInputsOnOk_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("runs");
        // Each refused Ok beeps once, does not run, and puts the focus on the entry at fault with
        // its text selected. A valid Ok selects the mask entry again after the run.
        QTest::addRow("no files") << "*.DOC"
                                  << "foo"
                                  << "bar" << true << 1 << control::maskEntry << "*.DOC" << 0;
        QTest::addRow("empty search") << "*.TXT"
                                      << ""
                                      << "bar" << true << 1 << control::searchEntry << "" << 0;
        QTest::addRow("search of spaces") << "*.TXT"
                                          << "   "
                                          << "bar" << true << 1 << control::searchEntry << "" << 0;
        // Equal texts are refused whether or not the case box is checked.
        QTest::addRow("equal ignoring case")
            << "*.TXT"
            << "abc"
            << "ABC" << true << 1 << control::replaceEntry << "ABC" << 0;
        QTest::addRow("equal ignoring case, box cleared")
            << "*.TXT"
            << "abc"
            << "ABC" << false << 1 << control::replaceEntry << "ABC" << 0;
        // A replacement that differs from the search text only by trailing spaces counts as equal
        // to it.
        QTest::addRow("differs by trailing spaces only")
            << "*.TXT"
            << "abc"
            << "abc  " << true << 1 << control::replaceEntry << "abc" << 0;
        QTest::addRow("valid") << "*.TXT"
                               << "abc"
                               << "xyz" << true << 0 << control::maskEntry << "*.TXT" << 1;
        // An empty replacement is allowed and starts a run.
        QTest::addRow("empty replacement searches")
            << "*.TXT"
            << "abc"
            << "" << true << 0 << control::maskEntry << "*.TXT" << 1;
    }
    void checksTheInputsOnOk() {
        QFETCH(QString, mask);
        QFETCH(QString, search);
        QFETCH(QString, replace);
        QFETCH(bool, ignoreCase);
        QFETCH(int, beeps);
        QFETCH(int, focus);
        QFETCH(QString, selected);
        QFETCH(int, runs);
        f->setInputs(mask.toStdString(), search.toStdString(), replace.toStdString());
        f->control<QCheckBox>(control::caseCheckBox)->setChecked(ignoreCase);
        // Toggling the box updates IgnoreCase at once, before Ok is pressed.
        QCOMPARE(f->state.IgnoreCase, ignoreCase ? 1 : 0);

        QTest::mouseClick(f->control<QPushButton>(control::okButton), Qt::LeftButton);

        QCOMPARE(f->beeps, beeps);
        QCOMPARE(f->runs, runs);
        QCOMPARE(f->focusedControl(), focus);
        // Every row leaves the focus on a line edit, so the cast has a target.
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->selectedText(), selected);
    }

    // The mask is typed but never left, so Ok must accept it before running. The run then sees a
    // FileCount of 2, not 0.
    void acceptsATypedMaskBeforeOk() {
        f->setInputs("", "abc", "xyz");
        int filesSeenByRun = -1;
        f->run = [&](WindowOps&) { filesSeenByRun = f->state.FileCount; };
        QTest::keyClicks(f->control<QLineEdit>(control::maskEntry), QStringLiteral("*.TXT"));
        QTest::mouseClick(f->control<QPushButton>(control::okButton), Qt::LeftButton);
        QCOMPARE(filesSeenByRun, 2);
        QCOMPARE(f->beeps, 0);
    }

    // Return acts on the dialog as Ok does. It beeps twice: once because the typed mask selects
    // nothing, and once because the Ok check finds no files.
    void enterWithAMaskThatSelectsNothingBeepsTwice() {
        f->setInputs("", "abc", "xyz");
        QTest::keyClicks(f->control<QLineEdit>(control::maskEntry), QStringLiteral("*.DOC"));
        QTest::keyClick(f->control<QLineEdit>(control::maskEntry), Qt::Key_Return);
        QCOMPARE(f->beeps, 2);
        QCOMPARE(f->runs, 0);
        QCOMPARE(f->focusedControl(), control::maskEntry);
    }

    // Escape closes at once without accepting the typed mask, so FileMask stays blank and no files
    // are counted.
    void escapeClosesWithoutAcceptingTheEntry() {
        QTest::keyClicks(f->control<QLineEdit>(control::maskEntry), QStringLiteral("*.TXT"));
        QTest::keyClick(f->control<QLineEdit>(control::maskEntry), Qt::Key_Escape);
        QVERIFY(!f->window.isVisible());
        QVERIFY(f->state.FileMask.isBlank());
        QCOMPARE(f->state.FileCount, 0);
    }

    // Six Tabs from the mask entry visit each of the six controls once and wrap around to the mask
    // entry.
    void tabGoesThroughTheControlsInOrder() {
        QList<int> visited;
        for (int step = 0; step < 6; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << f->focusedControl();
        }
        QCOMPARE(visited,
                 (QList<int>{control::searchEntry, control::replaceEntry, control::caseCheckBox,
                             control::okButton, control::cancelButton, control::maskEntry}));
    }

    // Return on the focused Cancel button closes the window instead of running. The close arrives
    // as a queued call, hence the flush.
    void enterOnCancelCloses() {
        f->control<QPushButton>(control::cancelButton)->setFocus();
        QTest::keyClick(f->control<QPushButton>(control::cancelButton), Qt::Key_Return);
        QCoreApplication::sendPostedEvents(&f->window, QEvent::MetaCall);
        QVERIFY(!f->window.isVisible());
        QCOMPARE(f->runs, 0);
    }

    void cancelAcceptsAChangedEntryFirst_data() {
        QTest::addColumn<bool>("byKey");
        QTest::addRow("Alt+C") << true;
        QTest::addRow("click") << false;
    }
    // Whether Cancel is pressed by click or by Alt+C, the changed mask is accepted first (one
    // beep, as *.DOC selects nothing), and only then does the window close without a run.
    void cancelAcceptsAChangedEntryFirst() {
        QFETCH(bool, byKey);
        auto* mask = f->control<QLineEdit>(control::maskEntry);
        auto* cancel = f->control<QPushButton>(control::cancelButton);
        QSignalSpy clicked(cancel, &QPushButton::clicked);
        QTest::keyClicks(mask, QStringLiteral("*.DOC"));
        if (byKey) {
            QTest::keyClick(mask, Qt::Key_C, Qt::AltModifier);
            // The key starts an animated click, so clicked arrives later and must be awaited.
            QVERIFY(clicked.wait()); // the key animates the click
        } else {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        QCOMPARE(f->state.FileMask.clipped(), "*.DOC");
        QCOMPARE(f->beeps, 1);
        QCoreApplication::sendPostedEvents(&f->window, QEvent::MetaCall);
        QVERIFY(!f->window.isVisible());
        QCOMPARE(f->runs, 0);
    }

    void keyboardLettersMoveTheFocus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("focus");
        QTest::addRow("Alt+S") << int(Qt::Key_S) << control::searchEntry;
        QTest::addRow("Alt+R") << int(Qt::Key_R) << control::replaceEntry;
        QTest::addRow("Alt+F") << int(Qt::Key_F) << control::maskEntry;
    }
    // Each Alt letter must move the focus to its entry, even from the Cancel button.
    void keyboardLettersMoveTheFocus() {
        QFETCH(int, key);
        QFETCH(int, focus);
        f->control<QPushButton>(control::cancelButton)->setFocus();
        QTest::keyClick(&f->window, static_cast<Qt::Key>(key), Qt::AltModifier);
        QCOMPARE(f->focusedControl(), focus);
    }

    // A new search text clears the match and file-found counters but keeps FileCount at 2, as the
    // mask is unchanged.
    void changedSearchResetsTheCountersOnly() {
        f->setInputs("*.TXT", "", "");
        f->state.MatchesFound = 9;
        f->state.FilesFound = 2;
        auto* search = f->control<QLineEdit>(control::searchEntry);
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("foo"));
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(f->state.SearchText.clipped(), "foo");
        QCOMPARE(f->state.MatchesFound, 0);
        QCOMPARE(f->state.FilesFound, 0);
        QCOMPARE(f->state.FileCount, 2);
        QCOMPARE(labelText(*f, control::matchesFound), QStringLiteral("      0"));
    }

    // Ctrl+Z replaces the typed text with the last accepted value, selected as a whole, and
    // leaving the entry keeps that value.
    void ctrlZPutsBackTheValue() {
        f->setInputs("*.TXT", "foo", "");
        auto* search = f->control<QLineEdit>(control::searchEntry);
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("bar"));
        QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(search->text(), QStringLiteral("foo"));
        QCOMPARE(search->selectedText(), QStringLiteral("foo"));
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(f->state.SearchText.clipped(), "foo");
    }

    // Inside the run, a close request and a queued Ok click must not take effect. The window stays
    // visible, and a runs count of 1 shows that the second Ok did not start another run. The close
    // takes place once the run returns.
    void aCloseRequestDuringARunIsHeldUntilItEnds() {
        f->setInputs("*.TXT", "abc", "xyz");
        bool visibleDuringRun = false;
        f->run = [&](WindowOps& ops) {
            ops.RequestClose();
            QMetaObject::invokeMethod(f->control<QPushButton>(control::okButton),
                                      &QPushButton::click, Qt::QueuedConnection);
            ops.Redisplay(control::fileNumber); // the first paint lets queued requests through
            visibleDuringRun = f->window.isVisible();
        };
        QTest::mouseClick(f->control<QPushButton>(control::okButton), Qt::LeftButton);
        QVERIFY(visibleDuringRun);
        QCOMPARE(f->runs, 1);
        QVERIFY(!f->window.isVisible());
    }

private:
    // Recreated in init and destroyed in cleanup for every test.
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
