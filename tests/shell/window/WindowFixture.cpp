/*
 * Builds a main window for tests on a fresh program state inside a temporary current directory,
 * with beeps counted and messages recorded through the window services' hooks instead of sounded
 * and shown. The window's run callback counts each press that reaches it and calls the replaceable
 * run member only when it is set. The destructor returns to the directory saved before the fixture
 * moved into the temporary one.
 */
#include "WindowFixture.h"

#include "engine/filelist/BuildFileList.h"
#include "shell/window/WindowServices.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace fr {

// Each QChar goes out as its own click with Qt::Key_unknown, so the widget gets the character only
// through the event's text; a character beyond one UTF-16 unit goes out as two events.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

// Members are built in declaration order, so previousDirectory already holds the old current
// directory when the body switches to the temporary one.
WindowFixture::WindowFixture(const char* charsetName)
    : charset(charsetName), window(state, charset, [this](WindowOps& ops) {
          // Counted before the check, so runs also counts presses when run is empty.
          ++runs;
          if (run)
              run(ops);
      }) {
    QDir::setCurrent(directory.path());
    window.services().setBeepHook([this] { ++beeps; });
    // Every message is answered with 1 and kept as "caption: text".
    window.services().setMessageHook([this](const QString& text, const QString& caption) {
        messages << caption + QStringLiteral(": ") + text;
        return 1;
    });
}

WindowFixture::~WindowFixture() {
    QDir::setCurrent(previousDirectory);
}

bool WindowFixture::open() {
    window.open();
    return QTest::qWaitForWindowActive(&window);
}

void WindowFixture::createFile(const QString& name, std::string_view bytes) {
    QFile file(directory.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void WindowFixture::setInputs(std::string_view mask, std::string_view search,
                              std::string_view replace) {
    state.FileMask = mask;
    state.SearchText = search;
    state.ReplaceText = replace;
    // The file list is rebuilt from the new mask before the displays refresh, so the file count
    // shown matches it.
    BuildFileList(state);
    for (int number :
         {control::maskEntry, control::fileCount, control::searchEntry, control::replaceEntry})
        window.showVariable(number);
}

// Returns the first field number from 1 to control::count whose widget is the focus widget, or 0
// when none is.
int WindowFixture::focusedControl() const {
    for (int number = 1; number <= control::count; ++number)
        if (QWidget* widget = window.control(number);
            widget && widget == QApplication::focusWidget())
            return number;
    return 0;
}

} // namespace fr
