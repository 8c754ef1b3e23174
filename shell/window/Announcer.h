#pragma once

#include <QWidget>

namespace fr {

/// Says a short text to screen readers, for which Qt 6.4 has no call: a notification without
/// a look of its own, shown anew for each text. Orca reads a notification as it is shown.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* window);

    void announce(const QString& text);
};

} // namespace fr
