#pragma once

#include "shell/toolkit/DialogUnits.h"

#include <QFont>
#include <QString>
#include <span>

namespace fr {

/// The smallest clear space, in pixels, between a text and the control to its right.
inline constexpr int textClearance = 3;

/// A text that starts at horizontal dialog unit `from` and needs `pixels` pixels, clearance
/// included, before the unit `to`, where the control to its right begins.
struct TextRoom {
    int from;
    int to;
    int pixels;
};

/// `units` with the horizontal unit widened just enough for every text to have its room.
/// Widening the unit moves and widens every control by one factor, so the layout keeps its
/// proportions and order.
DialogUnits widenedForTexts(const DialogUnits& units, std::span<const TextRoom> rooms);

/// The width that a label needs for `text` in `font`; an "&" is taken as a keyboard letter's
/// mark, which is not shown.
int labelWidth(const QFont& font, const QString& text);
/// The width that a check box needs, its box included.
int checkBoxWidth(const QFont& font, const QString& text);
/// The widest text of `places` characters that a number display shows: digits or number
/// signs.
QString widestNumberText(const QFont& font, int places);

} // namespace fr
