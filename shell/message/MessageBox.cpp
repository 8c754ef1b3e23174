/*
 * Builds and runs the program's single-button modal error box. The constructor wraps the message
 * into lines, fills the icon and text labels, wires the button as the only way out, describes the
 * box to screen readers, and then lays the box out and places it. layOut measures lines_ and the
 * label's text, so it must come after both are set; placeOver uses the fixed size, so it must come
 * after layOut. closedByButton_, set only by the button, is what lets closeEvent accept a close.
 */
#include "shell/message/MessageBox.h"

#include "shell/message/AlertAccessible.h"
#include "shell/message/MessageText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <limits>

namespace fr {

namespace {

// The same bold font feeds both units_ and the box's own font, so the unit sizes match the text
// that is drawn.
QFont boldFont() {
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

constexpr int wrapWidthUnits = 200;
constexpr int marginUnits = 5;
// Room beside the icon and the text: 5 units left of the icon, 5 between, 10 at the right.
constexpr int contentExtraUnits = 20;
constexpr int textPaddingUnits = 10;
constexpr int minimumContentUnits = 45;
constexpr int buttonWidthUnits = 50;
constexpr int buttonHeightUnits = 14;

} // namespace

MessageBox::MessageBox(QWidget* owner, const QString& text, const QString& caption,
                       const QString& buttonCaption)
    : QDialog(owner ? owner->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      units_(boldFont()), iconLabel_(new QLabel(this)), textLabel_(new QLabel(this)),
      button_(new QPushButton(buttonCaption, this)) {
    setWindowTitle(withoutTrailingSpaces(caption));
    setFont(boldFont());
    // Wraps at 200 horizontal units: with an average character width of 7, a unit is 7/4 px and
    // the wrap width is round(200*7/4) = 350 px.
    lines_ = messageLines(text, QFontMetrics(font()), units_.toPixelsX(wrapWidthUnits));

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel_->setPixmap(style()
                              ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                              .pixmap(iconSize, iconSize));
    iconLabel_->setFixedSize(iconSize, iconSize);
    textLabel_->setTextFormat(Qt::PlainText);
    textLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLabel_->setText(lines_.join(u'\n'));

    button_->setDefault(true);
    button_->setAutoDefault(true);
    // The flag must be set before done(1); closeEvent refuses every close while it is false.
    connect(button_, &QPushButton::clicked, this, [this] {
        closedByButton_ = true;
        done(1);
    });

    // The spoken text is wrapped at an unbounded width, so it keeps only the message's own "|"
    // breaks and none from the visual wrap.
    describeAlert(
        *this, *iconLabel_, QStringLiteral("Error"), *textLabel_,
        messageLines(text, QFontMetrics(font()), std::numeric_limits<int>::max()).join(u'\n'));
    layOut();
    placeOver(owner);
    // Focus starts on the button, which is also the default button, so Enter presses it.
    button_->setFocus(Qt::OtherFocusReason);
}

void MessageBox::layOut() {
    const QFontMetrics metrics(font());
    int textWidth = 0;
    // Trailing spaces are not counted, because a line's visible width ends at its last non-space
    // character.
    for (const QString& line : lines_)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(withoutTrailingSpaces(line)));
    // The text is measured in a practically unbounded rectangle, so this measurement adds no
    // wrapping of its own.
    const int textHeight =
        metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft, textLabel_->text())
            .height();
    const int textAreaWidth = textWidth + 10;
    const int iconSize = iconLabel_->width();
    const int iconX = units_.toPixelsX(marginUnits);
    const int textX = iconX + iconSize + units_.toPixelsX(marginUnits);

    // Content width is the text area plus the icon plus 20 units of margins; with 7/4 px units
    // that margin is 35 px.
    int contentWidth = textAreaWidth + iconSize + units_.toPixelsX(contentExtraUnits);
    // The content area is at least 45 vertical units tall. With a font height of 16, a unit is 2
    // px, so the minimum is 90 px, and text gets 20 px of padding.
    contentHeight_ = std::max(textHeight + units_.toPixelsY(textPaddingUnits),
                              units_.toPixelsY(minimumContentUnits));
    const QSize buttonSize(units_.toPixelsX(buttonWidthUnits), units_.toPixelsY(buttonHeightUnits));
    // If the button is wider than the content, the width becomes the button's width plus the
    // text's left edge plus 10 units, which leaves room around the button.
    if (buttonSize.width() > contentWidth)
        contentWidth = buttonSize.width() + textX + units_.toPixelsX(textPaddingUnits);

    // The icon and the text are each centred vertically in the content area. The button sits just
    // below that area and is centred horizontally.
    iconLabel_->move(iconX, (contentHeight_ - iconSize) / 2);
    textLabel_->setGeometry(textX, (contentHeight_ - textHeight) / 2, textAreaWidth, textHeight);
    button_->setGeometry((contentWidth - buttonSize.width()) / 2, contentHeight_,
                         buttonSize.width(), buttonSize.height());
    // Total height is the content area, plus the button, plus a 5-unit margin at the bottom.
    setFixedSize(contentWidth,
                 contentHeight_ + buttonSize.height() + units_.toPixelsY(marginUnits));
}

QPoint MessageBox::placement(const QRect& ownerFrame, const QRect& screen, const QSize& boxSize) {
    QRect visibleOwner = ownerFrame.intersected(screen);
    // If the owner lies wholly off the screen, the box is centred on the screen instead.
    if (visibleOwner.isEmpty())
        visibleOwner = screen;
    QRect box(QPoint(), boxSize);
    box.moveCenter(visibleOwner.center());
    // QRect's right edge is inclusive, hence the +1. With a screen from 0 to 1919 and a 400 px box
    // centred at x 1900, the left edge 1700 is clamped to 1520. A box wider than the screen is
    // aligned to the screen's left edge by the max.
    box.moveLeft(std::max(screen.left(), std::min(box.left(), screen.right() - box.width() + 1)));
    box.moveTop(std::max(screen.top(), std::min(box.top(), screen.bottom() - box.height() + 1)));
    return box.topLeft();
}

void MessageBox::placeOver(QWidget* owner) {
    // With no owner the primary screen is used; with no screen at all, the box is left where Qt
    // puts it.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect screenArea = screen->availableGeometry();
    // With no owner, the owner frame is the screen area itself, so the box is centred on the
    // screen.
    const QRect ownerFrame = owner ? owner->window()->frameGeometry() : screenArea;
    move(placement(ownerFrame, screenArea, size()));
}

void MessageBox::keyPressEvent(QKeyEvent* event) {
    // Without a Cancel button Esc has nothing to press.
    if (event->key() == Qt::Key_Escape) {
        // Accepting Esc here keeps QDialog's own handling, which would reject and close the
        // dialog, from seeing the key.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MessageBox::closeEvent(QCloseEvent* event) {
    // Closes from the title bar or the system menu arrive with the flag still false and are
    // ignored.
    if (closedByButton_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

int showMessage(QWidget* owner, const QString& text, const QString& caption,
                const QString& buttonCaption) {
    // A QPointer turns null if the widget is deleted while the box is open, so a destroyed widget
    // is never given focus.
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    MessageBox box(owner, text, caption, buttonCaption);
    box.exec();
    if (focusBefore) {
        // The owner's window is reactivated first, because the modal box took activation away from
        // it.
        focusBefore->window()->activateWindow();
        focusBefore->setFocus(Qt::OtherFocusReason);
    }
    // Always 1, because the button is the only way the box can close.
    return 1;
}

} // namespace fr
