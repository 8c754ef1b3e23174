#pragma once

#include <QWidget>
#include <functional>

namespace fr {

/// Hands the next modal dialog to `answer` once its event loop runs; `answer` closes it.
void answerNextModal(std::function<void(QWidget* box)> answer);

} // namespace fr
