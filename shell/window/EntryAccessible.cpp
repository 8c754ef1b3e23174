/*
 * Answers each accessibility query for a line edit straight from the QLineEdit that
 * QAccessibleWidget holds as its widget, so what a screen reader reads always matches the entry's
 * current text, selection and cursor. interface_cast hands out this same object as the text and
 * editable-text interfaces, through which the readers reach the methods below. deleteText and
 * insertText go through replaceText, which selects the range and inserts over it as typed input
 * would, so QLineEdit::insert still validates the result.
 */
#include "shell/window/EntryAccessible.h"

#include <QFontMetrics>

namespace fr {

EntryAccessible::EntryAccessible(QLineEdit* entry)
    : QAccessibleWidget(entry, QAccessible::EditableText) {}

QLineEdit* EntryAccessible::entry() const {
    return static_cast<QLineEdit*>(widget());
}

// With multiple inheritance `this` points at the QAccessibleWidget part, so each interface is
// returned cast to its own base to give that subobject's address.
void* EntryAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Editable and read-only both follow the entry's read-only flag, so exactly one of them is set.
QAccessible::State EntryAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = entry()->isReadOnly();
    state.editable = !entry()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString EntryAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value)
        return entry()->text();
    return QAccessibleWidget::text(kind);
}

// A line edit has at most one selection, index 0; any other index, or no selected text, reports
// the empty range 0 to 0.
void EntryAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !entry()->hasSelectedText())
        return;
    *startOffset = entry()->selectionStart();
    *endOffset = entry()->selectionEnd();
}

int EntryAccessible::selectionCount() const {
    return entry()->hasSelectedText() ? 1 : 0;
}

void EntryAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void EntryAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        entry()->deselect();
}

// QLineEdit takes a start and a length, so offsets 2 and 5 select three characters.
void EntryAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        entry()->setSelection(startOffset, endOffset - startOffset);
}

int EntryAccessible::cursorPosition() const {
    return entry()->cursorPosition();
}

void EntryAccessible::setCursorPosition(int position) {
    entry()->setCursorPosition(position);
}

// Offsets count UTF-16 units: 1 and 4 of "*.txt" give ".tx".
QString EntryAccessible::text(int startOffset, int endOffset) const {
    return entry()->text().mid(startOffset, endOffset - startOffset);
}

int EntryAccessible::characterCount() const {
    return static_cast<int>(entry()->text().size());
}

QRect EntryAccessible::characterRect(int offset) const {
    // The cursor shows where the text starts, however far the entry has scrolled it.
    const QLineEdit* line = entry();
    const QFontMetrics metrics = line->fontMetrics();
    const QRect cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The cursor rectangle's centre minus the width of the text before the cursor is where the
    // first character is drawn: a centre at 80 with 30 pixels of text before it puts the start at
    // 50.
    const int textStart =
        cursor.center().x() - metrics.horizontalAdvance(line->text().left(line->cursorPosition()));
    // The character sits at the start plus the width of the text before it, as wide as itself and
    // in the cursor's row.
    const QRect rect(textStart + metrics.horizontalAdvance(line->text().left(offset)), cursor.y(),
                     metrics.horizontalAdvance(line->text().mid(offset, 1)), cursor.height());
    return QRect(line->mapToGlobal(rect.topLeft()), rect.size());
}

int EntryAccessible::offsetAtPoint(const QPoint& point) const {
    return entry()->cursorPositionAt(entry()->mapFromGlobal(point));
}

// The end is set first and then the start, so the entry scrolls to show the end and then the
// start, and the cursor is left at the start.
void EntryAccessible::scrollToSubstring(int startIndex, int endIndex) {
    entry()->setCursorPosition(endIndex);
    entry()->setCursorPosition(startIndex);
}

// Whatever offset is asked about, the answer is one run from 0 to the end with no attributes.
QString EntryAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

// An empty replacement deletes the range.
void EntryAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

// An empty range at the offset makes the replacement a pure insertion.
void EntryAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void EntryAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    entry()->setSelection(startOffset, endOffset - startOffset);
    entry()->insert(text);
}

} // namespace fr
