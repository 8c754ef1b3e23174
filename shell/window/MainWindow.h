#pragma once

#include "engine/run/WindowOps.h"
#include "engine/state/ProgramState.h"
#include "engine/text/Charset.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

namespace fr {

class DialogUnits;
class WindowServices;
struct ControlDefinition;

/// The program's one window: the mask, search and replacement entries, the case check box,
/// the counters and the progress display, bound to the variables of the program state.
/// Controls are named by their field numbers (see WindowOps.h); ControlTable.h says what
/// each one is.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    /// What Ok starts once the inputs have passed the window's checks.
    using Run = std::function<void(WindowOps&)>;

    MainWindow(ProgramState& state, const Charset& charset, Run run);
    ~MainWindow() override;

    /// Sets IgnoreCase to 1 and shows the window centred on the screen, in front, with the
    /// focus in the mask entry.
    void open();
    /// open(), then handles the window's events until it has been closed; then empties
    /// LineBuffer.
    void runUntilClosed();

    WindowServices& services() { return *services_; }
    /// The control with this field number, or nullptr.
    QWidget* control(int number) const;
    /// Shows the current value of the control's variable; controls without one repaint.
    void showVariable(int number);
    bool isRunning() const { return running_; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    QWidget* createControl(const ControlDefinition& definition, const DialogUnits& units);
    QWidget* createEntry(const ControlDefinition& definition, const QRect& area);

    void acceptEntry(int number);
    void focusButton(int number);
    void pressDefaultButton();
    void onOk();
    bool inputsRefused();
    void updateNumberDisplays();
    void centreOnScreen();

    ProgramState& state_;
    const Charset& charset_;
    Run run_;
    std::unique_ptr<WindowServices> services_;
    std::array<QWidget*, control::count> controls_{};
    bool running_ = false;
    bool closeHeld_ = false;
    bool closing_ = false;
};

} // namespace fr
