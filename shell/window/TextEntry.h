#pragma once

#include "engine/text/Charset.h"

#include <QClipboard>
#include <QLineEdit>
#include <cstddef>
#include <string>
#include <string_view>

namespace fr {

/// A single-line entry for a text variable of `byteWidth` bytes in the program's set.
/// A character that would not fit, or that the set cannot represent, is refused and
/// `refused` is emitted. A paste (keys, context menu, middle click) takes as much of the
/// pasted text as fits, from its start, and emits `refused` once when some was left out.
/// Ctrl+Z and the context menu's Undo emit `undoRequested`, whose answer shows the variable's
/// value, and select the text. When the focus moves on to another control of the window
/// after the text has been changed since it was last shown or accepted, `accepted` is emitted.
class TextEntry : public QLineEdit {
    Q_OBJECT
public:
    TextEntry(const Charset& charset, std::size_t byteWidth, QWidget* parent);

    /// Shows a variable's value (without its trailing spaces) and marks the entry unchanged.
    void showValue(std::string_view bytes);
    /// The typed text in the program's set; always fits the width.
    std::string bytes() const;
    /// Selects the whole text now if the entry has the focus, or else as soon as it gets it,
    /// so that screen readers hear of the selection after the focus, not before it.
    void selectAllWhenFocused();

signals:
    void refused();
    void undoRequested();
    void accepted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void pasteFitting(QClipboard::Mode mode);
    void putBackValue();

    const Charset& charset_;
    std::size_t byteWidth_;
    bool selectOnFocus_ = false;
};

} // namespace fr
