#pragma once

#include <QColor>
#include <QObject>
#include <utility>
#include <vector>

class QWidget;

namespace fr {

/// The smallest contrast ratio that a coloured text keeps against its background.
inline constexpr double minimumContrast = 4.5;

/// The contrast ratio of two colours as WCAG 2 defines it: from 1 for equal colours to 21 for
/// black and white. The order of the colours does not matter.
double contrastRatio(const QColor& first, const QColor& second);

/// `colour` when it reaches minimumContrast against `background`; otherwise the shade of the
/// same hue nearest to it that does: mixed with white on a dark background, with black on a
/// light one.
QColor readableShade(const QColor& colour, const QColor& background);

/// Draws the text of some controls of a window in their own colours, each as the readable
/// shade against the window colour of the window's palette, chosen again whenever that
/// palette changes.
class ContrastColours : public QObject {
public:
    explicit ContrastColours(QWidget& window);

    void add(QWidget& control, const QColor& colour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWidget& control, const QColor& colour) const;

    QWidget& window_;
    std::vector<std::pair<QWidget*, QColor>> controls_;
};

} // namespace fr
