#pragma once

#include <QApplication>
#include <memory>

namespace fr {

/// Constructs the application on `argumentCount` and `arguments`, which must outlive it.
/// Where Qt cannot open its platform (no display server answers, say), says so in one line on
/// standard error and ends the process with exit code 1, in place of Qt's abort. What Qt
/// reports while it starts is held back and passed on once it has started.
std::unique_ptr<QApplication> startApplication(int& argumentCount, char** arguments);

} // namespace fr
