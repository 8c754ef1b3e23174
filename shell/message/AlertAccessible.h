#pragma once

#include <QString>

class QLabel;

namespace fr {

class MessageBox;

/// Makes screen readers present `box` as an alert, which they read out as soon as it opens:
/// the alert role, named by its caption, with `text` as its description and its icon named
/// `iconName`.
void describeAlert(MessageBox& box, QLabel& icon, const QString& iconName, const QString& text);

} // namespace fr
