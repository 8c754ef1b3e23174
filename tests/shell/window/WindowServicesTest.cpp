/*
 * Drives the window services of an opened WindowFixture and checks what the controls then show:
 * ranged redisplay of the counters, number signs for a count too large, focus passing over
 * disabled controls, whole-entry selection, label resizing, cursors, and the text and line breaks
 * of messages. init builds and opens a new fixture before each test and cleanup destroys it, so
 * each test starts on a fresh state and directory. Most tests see messages through the fixture's
 * hook; the two that need a real box clear the hook and answer the box through answerNextModal.
 */
#include "shell/window/WindowServices.h"

#include "WindowFixture.h"
#include "engine/run/RunMessages.h"
#include "shell/message/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace fr;

class WindowServicesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        QVERIFY(f->open());
    }
    void cleanup() { f.reset(); }

    void redisplayShowsTheControlsOfItsRange_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("shown");
        const QList<int> counters{control::matchesFound, control::filesFound, control::fileNumber,
                                  control::lineNumber};
        // A first with a last of 0 redisplays just that one control.
        QTest::addRow("one control")
            << control::matchesFound << 0 << QList<int>{control::matchesFound};
        QTest::addRow("a range") << control::matchesFound << control::lineNumber << counters;
        // Reversed bounds show the same four counters as the forward range.
        QTest::addRow("a reversed range")
            << control::lineNumber << control::matchesFound << counters;
        // Both bounds 0 means every control.
        QTest::addRow("every control") << 0 << 0 << counters;
    }
    void redisplayShowsTheControlsOfItsRange() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, shown);
        f->state.MatchesFound = 1000000;
        f->state.FilesFound = 12;
        f->state.FileNo = 3;
        f->state.LineNo = 100000;
        // The four-digit counters show right-aligned in four places ("  12", "   3"), while the
        // longer values show as they are.
        const QMap<int, QString> expected{{control::matchesFound, QStringLiteral("1000000")},
                                          {control::filesFound, QStringLiteral("  12")},
                                          {control::fileNumber, QStringLiteral("   3")},
                                          {control::lineNumber, QStringLiteral("100000")}};
        f->window.services().Redisplay(first, last);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const QString text = f->control<QLabel>(it.key())->text();
            // Each counter must show its value exactly when it lies in the redisplayed range; one
            // outside must still show something else.
            QCOMPARE(text == it.value(), shown.contains(it.key()));
        }
    }

    void redisplayShowsTheEntriesClipped() {
        f->state.ReplaceText = "-= Searching only : No replace =-";
        f->window.services().Redisplay(control::replaceEntry);
        QCOMPARE(f->control<QLineEdit>(control::replaceEntry)->text(),
                 QStringLiteral("-= Searching only : No replace =-"));
    }

    void aFullNumberShowsNumberSigns() {
        // 10000 needs five digits, so the four-place display shows number signs instead.
        f->state.FileCount = 10000;
        f->window.services().Redisplay(control::fileCount);
        QCOMPARE(f->control<QLabel>(control::fileCount)->text(), QStringLiteral("####"));
    }

    void disabledControlsPassTheFocusOn() {
        WindowServices& services = f->window.services();
        services.DisableControls(control::cancelButton, control::okButton);
        QVERIFY(!f->control<QPushButton>(control::okButton)->isEnabled());
        QVERIFY(!f->control<QPushButton>(control::cancelButton)->isEnabled());
        // Ok is disabled, so selecting it puts the focus on the mask entry instead.
        services.SelectControl(control::okButton);
        QCOMPARE(f->focusedControl(), control::maskEntry);
        services.EnableControls(control::okButton, control::cancelButton);
        services.SelectControl(control::okButton);
        QCOMPARE(f->focusedControl(), control::okButton);
    }

    void disablingTheFocusedButtonLeavesTheFocusNowhere() {
        // The mask entry gets text here so that a selection of it would show in selectedText.
        f->setInputs("*.TXT", "", "");
        f->control<QPushButton>(control::okButton)->setFocus();
        f->window.services().DisableControls(control::okButton, control::cancelButton);
        // Disabling the focused button moves the focus to no control and does not select the mask
        // entry in its place.
        QCOMPARE(f->focusedControl(), 0);
        QCOMPARE(f->control<QLineEdit>(control::maskEntry)->selectedText(), QString());
    }

    void selectControlSelectsTheWholeEntry() {
        f->setInputs("*.TXT", "find me", "");
        f->window.services().SelectControl(control::searchEntry);
        QCOMPARE(f->focusedControl(), control::searchEntry);
        QCOMPARE(f->control<QLineEdit>(control::searchEntry)->selectedText(),
                 QStringLiteral("find me"));
    }

    void setControlTextResizesTheLabel() {
        auto* progress = f->control<QLabel>(control::progressText);
        // Width with no text yet, the baseline for the growth checked below.
        const int emptyWidth = progress->width();
        f->window.services().SetControlText(control::progressText, "Opening: A.TXT        ");
        f->window.services().Redisplay(control::progressText);
        QCOMPARE(progress->text(), QStringLiteral("Opening: A.TXT        "));
        QVERIFY(progress->width() > emptyWidth);
    }

    void theBusyCursorLeavesTheEntriesTheirOwn() {
        // The busy cursor goes on the window and the buttons, while the entries keep their I-beam.
        f->window.services().SetWindowCursor(busyCursor);
        QCOMPARE(f->window.cursor().shape(), Qt::WaitCursor);
        QCOMPARE(f->control<QLineEdit>(control::maskEntry)->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(f->control<QPushButton>(control::okButton)->cursor().shape(), Qt::WaitCursor);
        f->window.services().SetWindowCursor(standardCursor);
        QCOMPARE(f->window.cursor().shape(), Qt::ArrowCursor);
    }

    void messagesGetTheProgramsTextAndCaption() {
        f->window.services().ShowMessage(
            "An error occurred while opening: A.TXT        |Error: (2) ", messageCaption, stopIcon);
        // The hook joins caption and text, and the bar stays inside the text it receives.
        QCOMPARE(f->messages, QStringList{QStringLiteral(
                                  "Find & Replace: An error occurred while opening: A.TXT        "
                                  "|Error: (2) ")});
    }

    void theFocusComesBackAfterAMessage() {
        // With the hook cleared, ShowMessage opens a real modal box.
        f->window.services().setMessageHook({});
        f->window.services().SelectControl(control::searchEntry);
        QString boxText;
        // The callback collects every label's text of the box and then presses Return to close it.
        answerNextModal([&](QWidget* box) {
            for (QLabel* label : box->findChildren<QLabel*>())
                boxText += label->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(f->window.services().ShowMessage("Short text", messageCaption, stopIcon), 1);
        QVERIFY(boxText.contains(QStringLiteral("Short text")));
        // The window must be active again before its focus can be compared.
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
        QCOMPARE(f->focusedControl(), control::searchEntry);
    }

    void aNamesBarStaysInItsLineAndTheTextsBarBreaks() {
        f->window.services().setMessageHook({});
        // Posting code 2 makes the error text come from this replacement, which holds a bar.
        f->config.replacementTexts[2] = "Gone|ask the owner";
        f->state.Error.post(2);
        FileListRecord entry;
        // A file name with a bar, to tell the name's bar from the error text's.
        entry.NAME = "p|q.TXT";
        QStringList lines;
        answerNextModal([&](QWidget* box) {
            if (auto* messageBox = qobject_cast<MessageBox*>(box))
                lines = messageBox->lines();
            QTest::keyClick(box, Qt::Key_Return);
        });
        f->window.services().ShowMessage(fileErrorMessage("opening", entry, f->state.Error),
                                         messageCaption, stopIcon);
        // The bar in the name stays inside the first line, while the bar in the error text splits
        // "Gone" and "ask the owner" into lines of their own.
        QCOMPARE(lines, (QStringList{"An error occurred while opening: p|q.TXT      ",
                                     "Error: (2) Gone", "ask the owner"}));
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(WindowServicesTest)
#include "WindowServicesTest.moc"
