/*
 * Makes a message box announce itself as an alert by installing an accessibility factory, then
 * names the box's icon and text labels.
 */
#include "shell/message/AlertAccessible.h"

#include "shell/message/MessageBox.h"
#include "shell/toolkit/AccessibleCache.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace fr {
namespace {

// Qt offers every queried object to this factory; it answers only for a MessageBox and returns
// null for anything else, so other factories or the default handle those objects.
QAccessibleInterface* alertInterface(const QString&, QObject* object) {
    if (auto* box = qobject_cast<MessageBox*>(object))
        return new QAccessibleWidget(box, QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

void describeAlert(MessageBox& box, QLabel& icon, const QString& iconName, QLabel& textLabel,
                   const QString& text) {
    QAccessible::installFactory(alertInterface);
    // An interface made while the box was being built would keep its old role; dropping it sends
    // the next query through alertInterface.
    renewAccessibleInterface(box);
    icon.setAccessibleName(iconName);
    textLabel.setAccessibleName(text);
}

} // namespace fr
