/*
 * Checks LogoffGuard. Its caption is the program file's name with only the last extension removed
 * and letter case kept, so "/opt/find.tool.bin" gives "find.tool". warn shows a warning box over a
 * visible window, and the test closes that box through answerNextModal by clicking OK.
 */
#include "shell/app/LogoffGuard.h"

#include "tests/shell/ModalAnswer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

using namespace fr;

class LogoffGuardTest : public QObject {
    Q_OBJECT
private slots:
    void captionIsTheProgramName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caption");
        QTest::addRow("no extension") << "/usr/local/bin/fr"
                                      << "fr";
        QTest::addRow("extension") << "/tools/FR.EXE"
                                   << "FR";
        QTest::addRow("only the last extension") << "/opt/find.tool.bin"
                                                 << "find.tool";
    }
    void captionIsTheProgramName() {
        QFETCH(QString, path);
        QFETCH(QString, caption);
        QCOMPARE(LogoffGuard::caption(path), caption);
    }

    void warnsWithTheWarningBox() {
        QWidget window;
        window.show();
        LogoffGuard guard(window);
        QString text;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::WindowModality modality = Qt::NonModal;
        // The answer is queued before warn, because warn returns only after its box closes; the
        // answer runs in the box's event loop. It records the box's text, title, icon and
        // modality, then clicks OK.
        answerNextModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message != nullptr);
            text = message->text();
            title = message->windowTitle();
            icon = message->icon();
            modality = message->windowModality();
            message->button(QMessageBox::Ok)->click();
        });
        guard.warn();
        QCOMPARE(text, QStringLiteral("Application still active.\n\nQuit the application before "
                                      "quitting Windows."));
        // The title is the caption built from the running test program's own file path.
        QCOMPARE(title, LogoffGuard::caption(QCoreApplication::applicationFilePath()));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(modality, Qt::ApplicationModal);
        // Dismissing the warning leaves the owner window shown.
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(LogoffGuardTest)
#include "LogoffGuardTest.moc"
