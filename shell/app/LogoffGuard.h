#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSessionManager;
class QWidget;

namespace fr {

class PortalLogoffInhibitor;

/// Refuses the session's log-off or shut-down while the main window is open. Connected to an
/// X11 session manager, it refuses when asked: the window comes to the front, a warning box
/// says why, and the session manager is told to cancel. Otherwise it holds the desktop
/// portal's logout inhibitor, and the desktop names the program in its own log-off dialog.
class LogoffGuard : public QObject {
    Q_OBJECT
public:
    explicit LogoffGuard(QWidget& window);
    ~LogoffGuard() override;

    /// Brings the window to the front and shows the warning box until it is closed.
    void warn();
    /// Shows the warning box above `owner`, which may be null, until it is closed.
    static void showWarningBox(QWidget* owner);

    /// The warning's caption: the program file's name without folder and extension.
    static QString caption(const QString& programPath);
    /// Why log-off is refused: the first line of the warning, and the inhibitor's reason.
    static QString reason();
    static QString warningText();

private:
    void onCommitDataRequest(QSessionManager& manager);

    QWidget& window_;
    std::unique_ptr<PortalLogoffInhibitor> inhibitor_;
};

} // namespace fr
