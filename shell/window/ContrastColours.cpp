#include "shell/window/ContrastColours.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace fr {
namespace {

double linear(double component) {
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour) {
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

int mixed(int from, int to, int step) {
    return from + ((to - from) * step + (to > from ? 127 : -127)) / 255;
}

/// `colour` moved `step` 255ths of the way to `target`, which is black or white, so that
/// its hue stays.
QColor mixedWith(const QColor& colour, const QColor& target, int step) {
    return QColor(mixed(colour.red(), target.red(), step),
                  mixed(colour.green(), target.green(), step),
                  mixed(colour.blue(), target.blue(), step));
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableShade(const QColor& colour, const QColor& background) {
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    // Against any background one of the two reaches 4.58:1, so some mix always reaches the
    // minimum.
    const QColor target =
        contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
    for (int step = 0; step < 255; ++step) {
        const QColor shade = mixedWith(colour, target, step);
        if (contrastRatio(shade, background) >= minimumContrast)
            return shade;
    }
    return target;
}

ContrastColours::ContrastColours(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
}

void ContrastColours::add(QWidget& control, const QColor& colour) {
    controls_.emplace_back(&control, colour);
    apply(control, colour);
}

bool ContrastColours::eventFilter(QObject* watched, QEvent* event) {
    // A new palette of the application reaches the window as a change of its own palette.
    if (watched == &window_ && event->type() == QEvent::PaletteChange)
        for (const auto& [control, colour] : controls_)
            apply(*control, colour);
    return QObject::eventFilter(watched, event);
}

void ContrastColours::apply(QWidget& control, const QColor& colour) const {
    // The controls draw no background of their own: the window's shows through.
    const QPalette& background = window_.palette();
    QPalette palette = control.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText,
                         readableShade(colour, background.color(group, QPalette::Window)));
    control.setPalette(palette);
}

} // namespace fr
