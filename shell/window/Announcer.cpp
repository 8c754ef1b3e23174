/*
 * A zero-size, hidden child widget with the Notification role. Each announce gives it a new
 * accessible name and shows it again, so screen readers get a fresh show.
 */
#include "shell/window/Announcer.h"

#include "shell/toolkit/AccessibleCache.h"

#include <QAccessibleWidget>

namespace fr {
namespace {

QAccessibleInterface* announcerInterface(const QString&, QObject* object) {
    if (auto* announcer = qobject_cast<Announcer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* window) : QWidget(window) {
    QAccessible::installFactory(announcerInterface);
    renewAccessibleInterface(*this);
    setFixedSize(0, 0);
    hide();
}

void Announcer::announce(const QString& text) {
    setAccessibleName(text);
    // Hiding first makes every text produce a new show, even when the widget is already visible.
    hide();
    show();
}

} // namespace fr
