#include "shell/window/AccessibleNames.h"

#include "WindowFixture.h"
#include "shell/window/WindowServices.h"

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace fr;

namespace {

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(const WindowFixture& f, int control) {
    return accessible(f.window.control(control))->text(QAccessible::Name);
}

/// Each child of the window as "role name", one to a line, as a screen reader lists them.
QString childrenOf(QAccessibleInterface* window) {
    QStringList lines;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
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
        f = std::make_unique<WindowFixture>();
        QVERIFY(f->open());
    }
    void cleanup() { f.reset(); }

    void theWindowIsADialogWithoutDecorativeFrames() {
        QAccessibleInterface* window = accessible(&f->window);
        QCOMPARE(window->role(), QAccessible::Dialog);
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
                                                    "2b Cancel"));
    }

    void theCheckBoxIsNamedWithoutItsLeadingSpace() {
        QCOMPARE(nameOf(*f, control::caseCheckBox), QStringLiteral("NOT case sensitive"));
        QCOMPARE(f->control<QCheckBox>(control::caseCheckBox)->text(),
                 QStringLiteral(" NOT case sensitive"));
    }

    void displaysAreNamedByPromptAndValue_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<std::int32_t>("value");
        QTest::addColumn<QString>("name");
        QTest::addRow("files") << control::fileCount << 4 << "Nr of files: 4";
        QTest::addRow("too many files") << control::fileCount << 10000 << "Nr of files: ####";
        QTest::addRow("matches") << control::matchesFound << 1000000 << "Matches found: 1000000";
        QTest::addRow("files found") << control::filesFound << 12 << "Files found: 12";
        QTest::addRow("file number") << control::fileNumber << 3 << "File number: 3";
        QTest::addRow("file number blank") << control::fileNumber << 0 << "File number";
        QTest::addRow("line number") << control::lineNumber << 100000 << "Line number: 100000";
    }
    void displaysAreNamedByPromptAndValue() {
        QFETCH(int, control);
        QFETCH(std::int32_t, value);
        QFETCH(QString, name);
        f->state.FileCount = control == control::fileCount ? value : 0;
        f->state.MatchesFound = control == control::matchesFound ? value : 0;
        f->state.FilesFound = control == control::filesFound ? value : 0;
        f->state.FileNo = control == control::fileNumber ? value : 0;
        f->state.LineNo = control == control::lineNumber ? value : 0;
        f->window.services().Redisplay(control);
        f->window.services().showPendingValues();
        QCOMPARE(nameOf(*f, control), name);
    }

    void theProgressTextIsNamedByItsText() {
        f->window.services().SetControlText(control::progressText, "Reading: A.TXT");
        f->window.services().showPendingValues();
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
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), f->window.control(prompt));
    }

    void theRunsEndIsAnnouncedInTheWindowsDescription() {
        f->createFile(QStringLiteral("A.TXT"));
        f->setInputs("*.TXT", "foo", "bar");
        f->window.setAccessibleDescription(QStringLiteral("Matches found: 1, Files found: 1"));
        QString duringRun = QStringLiteral("<no run>");
        f->run = [&](WindowOps& ops) {
            duringRun = f->window.accessibleDescription();
            f->state.MatchesFound = 6;
            f->state.FilesFound = 2;
            ops.Redisplay(control::matchesFound, control::filesFound);
        };
        QTest::mouseClick(f->control<QPushButton>(control::okButton), Qt::LeftButton);
        QCOMPARE(duringRun, QString());
        QCOMPARE(accessible(&f->window)->text(QAccessible::Description),
                 QStringLiteral("Matches found: 6, Files found: 2"));
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
