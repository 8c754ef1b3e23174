#include "shell/window/TextEntry.h"

#include "shell/window/ProgramText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>

namespace fr {
namespace {

/// Accepts a text while it fits the variable's width in bytes of the program's set.
class ByteWidthValidator : public QValidator {
public:
    ByteWidthValidator(const Charset& charset, std::size_t byteWidth, QObject* parent)
        : QValidator(parent), charset_(charset), byteWidth_(byteWidth) {}

    State validate(QString& input, int&) const override {
        const auto bytes = toProgramBytes(charset_, input);
        return bytes && bytes->size() <= byteWidth_ ? Acceptable : Invalid;
    }

private:
    const Charset& charset_;
    std::size_t byteWidth_;
};

/// The length of the longest start of `text` that takes at most `room` bytes of the set and
/// holds only characters that it can represent.
qsizetype fittingStart(const Charset& charset, const QString& text, std::size_t room) {
    qsizetype length = 0;
    for (const char32_t code : text.toUcs4()) {
        const auto bytes = charset.encode(std::u32string_view(&code, 1));
        if (!bytes || bytes->size() > room)
            break;
        room -= bytes->size();
        length += QChar::requiresSurrogates(code) ? 2 : 1;
    }
    return length;
}

/// The action of Qt's context menu whose text starts with `label`, as QLineEdit translates
/// it; nullptr if it has none. (Qt 6.4 gives its actions no object names.)
QAction* standardAction(const QMenu& menu, const char* label) {
    const QString text = QLineEdit::tr(label);
    for (QAction* action : menu.actions())
        if (action->text().startsWith(text))
            return action;
    return nullptr;
}

template <typename Answer> void answerInstead(QAction& action, Answer answer) {
    QObject::disconnect(&action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(&action, &QAction::triggered, &action, answer);
}

/// Where a paste key takes its text from: X11's Ctrl+Shift+Insert pastes the selection, as in
/// any Qt line edit; the other keys the clipboard.
QClipboard::Mode pasteSource(const QKeyEvent& event) {
    const bool selection = event.key() == Qt::Key_Insert &&
                           event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                           QGuiApplication::clipboard()->supportsSelection();
    return selection ? QClipboard::Selection : QClipboard::Clipboard;
}

} // namespace

TextEntry::TextEntry(const Charset& charset, std::size_t byteWidth, QWidget* parent)
    : QLineEdit(parent), charset_(charset), byteWidth_(byteWidth) {
    setValidator(new ByteWidthValidator(charset, byteWidth, this));
    connect(this, &QLineEdit::inputRejected, this, &TextEntry::refused);
}

void TextEntry::showValue(std::string_view bytes) {
    const QString shown = toQString(charset_, bytes);
    if (text() != shown)
        setText(shown);
    setModified(false);
}

std::string TextEntry::bytes() const {
    return toProgramBytes(charset_, text()).value_or("");
}

void TextEntry::selectAllWhenFocused() {
    selectOnFocus_ = !(hasFocus() && isActiveWindow());
    if (!selectOnFocus_)
        selectAll();
}

void TextEntry::pasteFitting(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    QString kept = text();
    if (hasSelectedText())
        kept.remove(selectionStart(), selectionLength());
    const std::size_t used = toProgramBytes(charset_, kept).value_or("").size();
    const qsizetype fitting =
        fittingStart(charset_, pasted, byteWidth_ - std::min(used, byteWidth_));
    if (fitting > 0 || hasSelectedText())
        insert(pasted.first(fitting));
    if (fitting < pasted.size())
        emit refused();
}

void TextEntry::putBackValue() {
    emit undoRequested();
    selectAll();
}

void TextEntry::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo))
        putBackValue();
    else if (event->matches(QKeySequence::Paste))
        pasteFitting(pasteSource(*event));
    else
        QLineEdit::keyPressEvent(event);
}

void TextEntry::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the selection where the press put the cursor, as Qt does.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteFitting(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TextEntry::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Undo always has the variable's value to put back.
    if (QAction* undo = standardAction(*menu, "&Undo")) {
        answerInstead(*undo, [this] { putBackValue(); });
        undo->setEnabled(true);
    }
    if (QAction* paste = standardAction(*menu, "&Paste"))
        answerInstead(*paste, [this] { pasteFitting(QClipboard::Clipboard); });
    menu->popup(event->globalPos());
}

void TextEntry::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Qt tells screen readers of the focus once this event has been handled.
    if (selectOnFocus_) {
        selectOnFocus_ = false;
        QMetaObject::invokeMethod(this, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
}

void TextEntry::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The new focus widget is already set. Losing the focus to no widget or to another window
    // (a message box, the window's closing, a switch of windows) accepts nothing; nor does
    // the context menu, for which Qt leaves this entry the focus widget.
    const QWidget* now = QApplication::focusWidget();
    if (isModified() && now != nullptr && now != this && now->window() == window())
        emit accepted();
}

} // namespace fr
