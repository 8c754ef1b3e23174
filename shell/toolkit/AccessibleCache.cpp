/*
 * Forces Qt to rebuild an object's accessible interface by deleting the cached one by its unique
 * id.
 */
#include "shell/toolkit/AccessibleCache.h"

#include <QAccessible>

namespace fr {

void renewAccessibleInterface(QObject& object) {
    if (QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(interface));
}

} // namespace fr
