/*
 * Builds the main window from controlTable, sizes it in dialog units widened until every text
 * fits, and binds each control to its ProgramState variable. Values move two ways: showVariable
 * copies the state into a control, while a check box stores its flag as it toggles and an entry
 * stores its text only when acceptEntry runs on the entry's accepted signal. Ok checks the inputs
 * and then calls the Run callback with the window services while running_ is set; a close asked
 * for during a run is held in closeHeld_ until onOk finishes. runUntilClosed runs a local event
 * loop that the closed signal ends.
 */
#include "shell/window/MainWindow.h"

#include "engine/filelist/BuildFileList.h"
#include "shell/toolkit/DialogUnits.h"
#include "shell/window/AccessibleNames.h"
#include "shell/window/ContrastColours.h"
#include "shell/window/ControlTable.h"
#include "shell/window/NumberFormat.h"
#include "shell/window/TextEntry.h"
#include "shell/window/TextRoom.h"
#include "shell/window/WindowServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <type_traits>
#include <variant>
#include <vector>

namespace fr {

namespace {

using enum ControlKind;
using enum TextColour;

// isText is true only for pointers to a FixedText member, of any width, which picks out the
// entries' variables in the std::visit calls below.
template <typename Member> constexpr bool isText = false;
template <std::size_t N> constexpr bool isText<FixedText<N> ProgramState::*> = true;

// Pointee recovers the member's type so that byteWidth can read FixedText<N>::width.
template <typename Member> struct Pointee;
template <typename T> struct Pointee<T ProgramState::*> { using Type = T; };

/// The width in bytes of an entry's text variable.
std::size_t byteWidth(const BoundVariable& variable) {
    // Every other alternative, the empty one included, gives a width of 0.
    return std::visit(
        [](auto member) -> std::size_t {
            if constexpr (isText<decltype(member)>)
                return Pointee<decltype(member)>::Type::width;
            else
                return 0;
        },
        variable);
}

QColor colourOf(TextColour colour) {
    switch (colour) {
    case Blue:
        return {0, 0, 255};
    case Green:
        return {0, 128, 0};
    case Window:
        break;
    }
    // Window falls through to a default QColor; createControls passes no such colour to
    // ContrastColours.
    return {};
}

/// The width of the widest text that a control shows; 0 for one without a text of its own.
int widestTextWidth(const ControlDefinition& definition, const QFont& font) {
    const QString text = QString::fromLatin1(definition.text);
    switch (definition.kind) {
    case Prompt:
    case Label:
        return text.isEmpty() ? 0 : labelWidth(font, text);
    case NumberDisplay: {
        // The number of places is the length of 0 formatted with the display's format, and the
        // widest digit text of that length leaves room for any value it shows.
        const auto places = static_cast<int>(formatNumber(0, definition.text).size());
        return labelWidth(font, widestNumberText(font, places));
    }
    case CheckBox:
        return checkBoxWidth(font, text);
    case Panel:
    case Entry:
    case Button:
        break;
    }
    return 0;
}

// Of the panel, and of an entry outside its rectangle.
constexpr int borderWidth = 2;

/// The room that each text needs before the control to its right in its row, or before the
/// panel's border where none follows.
std::vector<TextRoom> textRooms(const QFont& font) {
    // The panel is the first control; its right edge ends the room of a text with nothing after
    // it.
    const ControlDefinition& panel = controlTable[0];
    std::vector<TextRoom> rooms;
    for (const ControlDefinition& left : controlTable) {
        const int width = widestTextWidth(left, font);
        if (width == 0)
            continue;
        int to = panel.x + panel.width;
        int border = borderWidth;
        // Of the controls to the right in the same row, the nearest one ends the room. For the
        // mask prompt at x 14, the mask entry at 64 wins over the controls at 155 and 194, and as
        // an entry it adds borderWidth for its sunken border.
        for (const ControlDefinition& right : controlTable)
            if (right.y == left.y && right.x > left.x && right.x < to) {
                to = right.x;
                border = right.kind == Entry ? borderWidth : 0;
            }
        // The room needs the text, textClearance and any border; widenedForTexts uses these to
        // widen the dialog units.
        rooms.push_back({left.x, to, width + textClearance + border});
    }
    return rooms;
}

} // namespace

MainWindow::MainWindow(ProgramState& state, const Charset& charset, Run run)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      state_(state), charset_(charset), run_(std::move(run)),
      services_(std::make_unique<WindowServices>(*this, charset, state.config)) {
    setWindowTitle(QStringLiteral("Find & Replace"));
    createControls();
    describeMainWindow(*this);
}

MainWindow::~MainWindow() {
    // Destroying the controls moves the focus; that must not reach a half-destroyed window.
    for (QWidget* widget : controls_)
        disconnect(widget, nullptr, this, nullptr);
}

void MainWindow::createControls() {
    // The window's fixed 230 by 124 dialog units follow the widened units, so a larger font grows
    // the whole layout together.
    const DialogUnits units = widenedForTexts(DialogUnits(font()), textRooms(font()));
    setFixedSize(units.toPixelsX(230), units.toPixelsY(124));
    auto* colours = new ContrastColours(*this);
    for (const ControlDefinition& definition : controlTable) {
        QWidget* widget = createControl(definition, units);
        if (definition.colour != Window)
            colours->add(*widget, colourOf(definition.colour));
        // Slot number - 1 holds control number, as the static_assert on controlTable guarantees.
        controls_[static_cast<std::size_t>(definition.number - 1)] = widget;
    }
    // A prompt names its control for screen readers; its keyboard letter moves the focus there.
    for (const ControlDefinition& definition : controlTable)
        if (definition.prompt != 0)
            static_cast<QLabel*>(control(definition.prompt))->setBuddy(control(definition.number));

    // Ok is the default button, so Return and Enter reach onOk through pressDefaultButton as well.
    auto* ok = static_cast<QPushButton*>(control(control::okButton));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &MainWindow::onOk);
    connect(static_cast<QPushButton*>(control(control::cancelButton)), &QPushButton::clicked, this,
            [this] {
                // Taking the focus first lets a changed entry be accepted before the close is
                // requested.
                focusButton(control::cancelButton);
                services_->RequestClose();
            });

    // Once every control exists, each bound one shows its variable's current value.
    for (const ControlDefinition& definition : controlTable)
        if (!std::holds_alternative<std::monostate>(definition.variable))
            showVariable(definition.number);
}

QWidget* MainWindow::createControl(const ControlDefinition& definition, const DialogUnits& units) {
    const QString text = QString::fromLatin1(definition.text);
    const QRect area =
        units.toPixels(definition.x, definition.y, definition.width, definition.height);
    switch (definition.kind) {
    case Panel: {
        auto* panel = new QFrame(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(borderWidth);
        panel->setGeometry(area);
        return panel;
    }
    case Entry:
        return createEntry(definition, area);
    case CheckBox: {
        auto* box = new QCheckBox(text, this);
        box->move(area.topLeft());
        box->adjustSize();
        // The check box's variable must hold the uint8_t alternative, or std::get throws
        // std::bad_variant_access.
        const auto flag = std::get<std::uint8_t ProgramState::*>(definition.variable);
        connect(box, &QCheckBox::toggled, this, [this, flag](bool checked) {
            // The flag is stored at once, not on acceptance as for entries, and the displays are
            // refreshed.
            state_.*flag = checked ? 1 : 0;
            updateNumberDisplays();
        });
        return box;
    }
    case Button: {
        auto* button = new QPushButton(text, this);
        button->setGeometry(area);
        button->setAutoDefault(true);
        return button;
    }
    case Prompt:
    case Label:
    case NumberDisplay:
        // Prompts, labels and number displays all become a QLabel sized to its text.
        break;
    }
    // A number display's text is its formatted variable, not its format.
    auto* label = new QLabel(definition.kind == NumberDisplay ? QString() : text, this);
    label->setTextFormat(Qt::PlainText);
    label->move(area.topLeft());
    label->adjustSize();
    return label;
}

QWidget* MainWindow::createEntry(const ControlDefinition& definition, const QRect& area) {
    // The sunken border lies just outside the entry's rectangle.
    auto* border = new QFrame(this);
    border->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    border->setLineWidth(borderWidth);
    // The frame is created before the entry, so the entry, a later sibling, lies on top of it.
    border->setGeometry(area.adjusted(-borderWidth, -borderWidth, borderWidth, borderWidth));

    // The entry refuses text that would not fit its variable's width in bytes.
    auto* entry = new TextEntry(charset_, byteWidth(definition.variable), this);
    entry->setFrame(false);
    entry->setGeometry(area);
    connect(entry, &TextEntry::refused, this, [this] { services_->SoundBeep(); });
    connect(entry, &TextEntry::accepted, this,
            [this, number = definition.number] { acceptEntry(number); });
    connect(entry, &TextEntry::undoRequested, this,
            [this, number = definition.number] { showVariable(number); });
    return entry;
}

// A number outside 1 to control::count gives nullptr; a slot not yet filled also holds nullptr.
QWidget* MainWindow::control(int number) const {
    return definitionOf(number) ? controls_[static_cast<std::size_t>(number - 1)] : nullptr;
}

void MainWindow::showVariable(int number) {
    const ControlDefinition* definition = definitionOf(number);
    if (definition == nullptr)
        return;
    QWidget* widget = control(number);
    std::visit(
        [&](auto member) {
            using Member = decltype(member);
            // The variable's alternative chooses how it is shown: a repaint, the entry's text, the
            // check box's state, or the number formatted with the table's format.
            if constexpr (std::is_same_v<Member, std::monostate>) {
                widget->update();
            } else if constexpr (isText<Member>) {
                static_cast<TextEntry*>(widget)->showValue((state_.*member).clipped());
            } else if constexpr (std::is_same_v<Member, std::uint8_t ProgramState::*>) {
                static_cast<QCheckBox*>(widget)->setChecked(state_.*member != 0);
            } else {
                auto* display = static_cast<QLabel*>(widget);
                const std::string text = formatNumber(state_.*member, definition->text);
                display->setText(
                    QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
                // The formatted text can change length, so the label is resized to fit it.
                display->adjustSize();
            }
        },
        definition->variable);
}

void MainWindow::updateNumberDisplays() {
    for (const ControlDefinition& definition : controlTable)
        if (definition.kind == NumberDisplay)
            showVariable(definition.number);
}

void MainWindow::open() {
    // Clearing closing_ lets entries store their texts again after an earlier close.
    closing_ = false;
    state_.IgnoreCase = 1;
    showVariable(control::caseCheckBox);
    centreOnScreen();
    show();
    raise();
    activateWindow();
    control(control::maskEntry)->setFocus(Qt::OtherFocusReason);
}

void MainWindow::runUntilClosed() {
    QEventLoop loop;
    connect(this, &MainWindow::closed, &loop, &QEventLoop::quit);
    open();
    loop.exec();
    // LineBuffer is emptied only after the loop has returned.
    state_.LineBuffer.removeAll();
}

void MainWindow::centreOnScreen() {
    const QRect screenArea = screen()->availableGeometry();
    QPoint topLeft = screenArea.center() - QPoint(width() / 2, height() / 2);
    // A window larger than the available area goes to its top-left corner; otherwise a 460 by 300
    // window on a 1920 by 1040 area from 0,0 goes to 730,370.
    if (width() > screenArea.width() || height() > screenArea.height())
        topLeft = screenArea.topLeft();
    move(topLeft);
}

void MainWindow::acceptEntry(int number) {
    // Once a close has been accepted, no entry writes to the state.
    if (closing_)
        return;
    auto* entry = static_cast<TextEntry*>(control(number));
    const std::string typed = entry->bytes();
    std::visit(
        [&](auto member) {
            // Only text members take the typed bytes.
            if constexpr (isText<decltype(member)>)
                state_.*member = typed;
        },
        definitionOf(number)->variable);
    // The entry goes on showing the text as typed, trailing spaces and all.
    entry->setModified(false);
    // Any accepted entry resets the counts of matches and files found; the mask entry also
    // rebuilds the file list.
    state_.MatchesFound = 0;
    state_.FilesFound = 0;
    if (number == control::maskEntry) {
        BuildFileList(state_);
        if (state_.FileCount == 0) {
            services_->SoundBeep();
            // The focus is on its way to another control. Taking it back from within that
            // move would leave screen readers told last of the other control.
            QMetaObject::invokeMethod(
                this, [this] { services_->SelectControl(control::maskEntry); },
                Qt::QueuedConnection);
        }
    }
    updateNumberDisplays();
    if (number == control::maskEntry)
        announceFileCount(*this);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape goes through closeEvent, which holds the close while a run is going on.
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pressDefaultButton();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MainWindow::focusButton(int number) {
    // A keyboard letter presses a button without moving the focus; moving it here accepts a
    // changed entry before the button's press is handled, as a click does.
    control(number)->setFocus(Qt::OtherFocusReason);
}

void MainWindow::pressDefaultButton() {
    auto* ok = static_cast<QPushButton*>(control(control::okButton));
    // A disabled Ok ignores Return and Enter.
    if (ok->isEnabled())
        ok->click();
}

bool MainWindow::inputsRefused() {
    const auto refuse = [this](int focusTo) {
        services_->SoundBeep();
        services_->SelectControl(focusTo);
        return true;
    };
    // The checks run in order, and the first failure beeps and selects the control to fix.
    if (state_.FileCount == 0)
        return refuse(control::maskEntry);
    if (state_.SearchText.isBlank())
        return refuse(control::searchEntry);
    const CaseTable& caseTable = state_.config.caseTable;
    // Search and replacement texts are compared upper-cased by the configured case table, so "abc"
    // and "ABC" count as equal and the replacement entry is refused.
    if (caseTable.upperCased(state_.SearchText.view()) ==
        caseTable.upperCased(state_.ReplaceText.view()))
        return refuse(control::replaceEntry);
    return false;
}

void MainWindow::onOk() {
    // A run that handles events could let Ok be pressed again; that press is ignored.
    if (running_)
        return;
    focusButton(control::okButton);
    if (!inputsRefused()) {
        running_ = true;
        run_(*services_);
        running_ = false;
        // After the run, the values it left pending are shown and the focus returns to the mask
        // entry.
        services_->showPendingValues();
        services_->SelectControl(control::maskEntry);
        announceRunEnd(*this);
    }
    // The displays are refreshed whether or not the inputs passed.
    updateNumberDisplays();
    // A close asked for during the run is carried out now that it has ended.
    if (closeHeld_) {
        closeHeld_ = false;
        close();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        closeHeld_ = true;
        event->ignore();
        return;
    }
    // closing_ is set before closed is emitted, so entries that lose the focus as the window goes
    // store nothing.
    closing_ = true;
    event->accept();
    emit closed();
}

} // namespace fr
