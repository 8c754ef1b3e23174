/*
 * Converts dialog units to pixels for one font. Horizontal units use the ratio pixelsX_/unitsX_,
 * which widenedTo can raise; vertical units use the font height over 8.
 */
#include "shell/toolkit/DialogUnits.h"

#include <QFontMetrics>

namespace fr {
namespace {

// Rounds half away from zero, using 64 bits so the product cannot overflow: 7*5/4 = 8.75 gives 9,
// and -35/4 gives -9.
int scaledRounded(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

} // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // If the alphabet is 364 px wide: 364/26 = 14, plus 1 is 15, halved is 7 px average width.
    baseX_ = (letters / 26 + 1) / 2;
    baseY_ = metrics.height();
    pixelsX_ = baseX_;
}

DialogUnits DialogUnits::widenedTo(int units, int pixels) const {
    DialogUnits widened = *this;
    // Compares the ratios by cross-multiplying. At 7/4, widenedTo(10, 20) gives 20*4 = 80 > 7*10 =
    // 70, so the unit becomes 2 px. If units is not positive, the units are returned unchanged.
    if (units > 0 &&
        static_cast<long long>(pixels) * unitsX_ > static_cast<long long>(pixelsX_) * units) {
        widened.pixelsX_ = pixels;
        widened.unitsX_ = units;
    }
    return widened;
}

int DialogUnits::toPixelsX(int units) const {
    return scaledRounded(units, pixelsX_, unitsX_);
}

int DialogUnits::toPixelsY(int units) const {
    return scaledRounded(units, baseY_, 8);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height));
}

} // namespace fr
