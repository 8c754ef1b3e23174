#pragma once

namespace fr {

class MainWindow;

/// Gives the main window what a screen reader needs: the window is a dialog named by its
/// title; each number display and the progress text is named by its prompt followed by its
/// value ("Matches found: 6"), the counters linked to their prompt labels; the panel and the
/// entries' borders are left out of the tree; the check box is named without its leading
/// space. Call once, when the window's controls have been created.
void describeMainWindow(MainWindow& window);

/// Qt 6.4 has no announcement: a run's end changes the window's description to the counts
/// found, an event that reaches screen readers from the window that holds the focus. The
/// start of a run clears it, so that two runs with the same counts both change it.
void announceRunStart(MainWindow& window);
void announceRunEnd(MainWindow& window);

} // namespace fr
