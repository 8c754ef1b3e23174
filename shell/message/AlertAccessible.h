#pragma once

#include <QString>

class QLabel;

namespace fr {

class MessageBox;

/// Makes screen readers present `box` as an alert, which they read out as soon as it opens:
/// the alert role, named by its caption, its icon named `iconName` and its text label named
/// `text`, the message with its own line breaks rather than those of the wrap. The text is
/// said once: the alert has no description, which screen readers would read as well.
void describeAlert(MessageBox& box, QLabel& icon, const QString& iconName, QLabel& textLabel,
                   const QString& text);

} // namespace fr
