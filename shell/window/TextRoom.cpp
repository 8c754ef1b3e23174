/*
 * Measures the width that a label, check box or number display needs in a font, and widens the
 * dialog's horizontal unit until each text fits before the control to its right.
 */
#include "shell/window/TextRoom.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>

namespace fr {

DialogUnits widenedForTexts(const DialogUnits& units, std::span<const TextRoom> rooms) {
    DialogUnits widened = units;
    for (const TextRoom& room : rooms)
        // Rounding to whole pixels moves each end by up to a pixel.
        widened = widened.widenedTo(room.to - room.from, room.pixels + 2);
    return widened;
}

int labelWidth(const QFont& font, const QString& text) {
    QLabel label;
    label.setFont(font);
    label.setTextFormat(Qt::PlainText);
    label.setText(QString(text).remove(QLatin1Char('&')));
    return label.sizeHint().width();
}

int checkBoxWidth(const QFont& font, const QString& text) {
    QCheckBox box(text);
    box.setFont(font);
    return box.sizeHint().width();
}

QString widestNumberText(const QFont& font, int places) {
    const QFontMetrics metrics(font);
    // '#' is the first candidate, and a digit replaces the current one only when strictly wider,
    // so on a tie the earlier character stays.
    QChar widest = QLatin1Char('#');
    for (const QChar digit : QStringLiteral("0123456789"))
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest))
            widest = digit;
    return QString(places, widest);
}

} // namespace fr
