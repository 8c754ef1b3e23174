#pragma once

namespace fr {

class MainWindow;

/// Gives the main window what a screen reader needs: the window is a dialog named by its
/// title; each number display and the progress text is named by its prompt followed by its
/// value ("Matches found: 6"), the counters linked to their prompt labels; the panel and the
/// entries' borders are left out of the tree; the check box is named without its leading
/// space; an Announcer speaks for the window. Call once, when the window's controls have been
/// created.
void describeMainWindow(MainWindow& window);

/// Tells screen readers what a sighted user sees change without the focus moving there: the
/// counts at the end of a run ("Matches found: 6, Files found: 2"), and the number of files
/// when the mask has been accepted ("Nr of files: 3").
void announceRunEnd(MainWindow& window);
void announceFileCount(MainWindow& window);

} // namespace fr
