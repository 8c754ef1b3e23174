#pragma once

class QObject;

namespace fr {

/// Drops the accessible interface that Qt may have made for `object` while it was being built,
/// before a factory of this program could give it its role and names; the next query makes a
/// new one through the factories.
void renewAccessibleInterface(QObject& object);

} // namespace fr
