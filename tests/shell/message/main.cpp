/*
 * Runs the message box tests under one QApplication and exits with 1 if any test failed, 0
 * otherwise.
 */
#include "tests/shell/message/MessageTests.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failures = 0;
    {
        MessageBoxTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
