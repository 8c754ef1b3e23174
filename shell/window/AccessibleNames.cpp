/*
 * Installs an accessibility factory for the main window, its text entries and its number displays,
 * then drops any interfaces Qt had already cached for them so the factory takes effect. The
 * window's interface leaves plain QFrame children out of the tree. A display's name is its prompt
 * plus its trimmed value, read anew on each query. describeMainWindow creates one Announcer child,
 * which the announce functions find again by findChild.
 */
#include "shell/window/AccessibleNames.h"

#include "shell/toolkit/AccessibleCache.h"
#include "shell/window/Announcer.h"
#include "shell/window/ControlTable.h"
#include "shell/window/EntryAccessible.h"
#include "shell/window/MainWindow.h"
#include "shell/window/TextEntry.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>

namespace fr {
namespace {

/// What names a display: its prompt's text without the colon, or its spoken name where the
/// window shows no prompt.
QString promptText(const MainWindow& window, const ControlDefinition& display) {
    // A prompt number of 0 means the window shows no prompt label.
    if (display.prompt == 0)
        return QString::fromLatin1(display.spokenName);
    // The prompt control is cast to QLabel unchecked, so the table must name a label here. The
    // colon is dropped because DisplayAccessible adds ": " before the value.
    QString text = static_cast<QLabel*>(window.control(display.prompt))->text();
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

/// The main window as a dialog whose children leave out the plain frames, which only draw
/// borders.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

    // Children are collected on every call, so the tree follows widgets added or removed later.
    int childCount() const override { return static_cast<int>(shownChildren().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = shownChildren();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }
    // A child with a different parent is not found by indexOf, so it also gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr)
            return -1;
        return static_cast<int>(shownChildren().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> shownChildren() const {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Only widgets whose class is exactly QFrame are left out, so subclasses such as
            // QLabel stay. Child widgets that are windows of their own are left out too.
            if (child != nullptr && !child->isWindow() &&
                child->metaObject() != &QFrame::staticMetaObject)
                shown.append(child);
        }
        return shown;
    }
};

/// A display named by its prompt and its value, without the padding of its format.
class DisplayAccessible : public QAccessibleWidget {
public:
    DisplayAccessible(QLabel* display, QString prompt)
        : QAccessibleWidget(display, QAccessible::StaticText), prompt_(std::move(prompt)) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        // Trimming removes the format's padding: with value "     6" and prompt "Matches found",
        // the name is "Matches found: 6". An empty value gives the prompt alone.
        const QString value = static_cast<QLabel*>(widget())->text().trimmed();
        return value.isEmpty() ? prompt_ : prompt_ + QStringLiteral(": ") + value;
    }

private:
    QString prompt_;
};

// Tries the window, then entries, then labels whose parent is a MainWindow. Any other object gets
// null, which leaves it to other factories.
QAccessibleInterface* mainWindowInterface(const QString&, QObject* object) {
    if (auto* window = qobject_cast<MainWindow*>(object))
        return new WindowAccessible(window);
    if (auto* entry = qobject_cast<TextEntry*>(object))
        return new EntryAccessible(entry);
    auto* label = qobject_cast<QLabel*>(object);
    auto* window = label ? qobject_cast<MainWindow*>(label->parentWidget()) : nullptr;
    if (window == nullptr)
        return nullptr;
    // Each queried label is looked up in the control table; only a label the table lists as a
    // display gets a DisplayAccessible.
    for (const ControlDefinition& definition : controlTable)
        if (isDisplay(definition) && window->control(definition.number) == label)
            return new DisplayAccessible(label, promptText(*window, definition));
    return nullptr;
}

QString accessibleName(const MainWindow& window, int control) {
    // The interface is queried anew each time, so the name reflects the label's current text.
    return QAccessible::queryAccessibleInterface(window.control(control))->text(QAccessible::Name);
}

} // namespace

void describeMainWindow(MainWindow& window) {
    // The factory is installed before the renewals, so the rebuilt interfaces come from it.
    QAccessible::installFactory(mainWindowInterface);
    renewAccessibleInterface(window);
    for (const ControlDefinition& definition : controlTable)
        if (isDisplay(definition) || definition.kind == ControlKind::Entry)
            renewAccessibleInterface(*window.control(definition.number));
    // The window owns the Announcer. announceRunEnd and announceFileCount find it by findChild, so
    // this function must run before either of them.
    new Announcer(&window);
    auto* box = static_cast<QCheckBox*>(window.control(control::caseCheckBox));
    box->setAccessibleName(box->text().trimmed());
}

void announceRunEnd(MainWindow& window) {
    // Both counts go into one announcement, because each announce call replaces the announcer's
    // name.
    window.findChild<Announcer*>()->announce(accessibleName(window, control::matchesFound) +
                                             QStringLiteral(", ") +
                                             accessibleName(window, control::filesFound));
}

void announceFileCount(MainWindow& window) {
    window.findChild<Announcer*>()->announce(accessibleName(window, control::fileCount));
}

} // namespace fr
