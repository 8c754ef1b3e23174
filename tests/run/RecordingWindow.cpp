/*
 * Turns each window call of a run into one text line appended to record_ through line(), so a test
 * can compare the whole sequence of window calls as a single string. When options_.state is set,
 * shownValues adds to Redisplay and ShowMessage lines the state values that the named controls
 * would show. The small helpers format control ranges, quoted text, image names and message text
 * for those lines.
 */
#include "tests/run/RecordingWindow.h"

#include <cstdio>

namespace fr::test {

namespace {

// A last of 0 stands for a single control, so range(13, 0) gives "13" and range(15, 17) gives "15
// 17".
std::string range(int first, int last) {
    return last == 0 ? std::to_string(first) : std::to_string(first) + " " + std::to_string(last);
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The three known images are named; any other image is written as hex of its first four bytes, so
// bytes 1, 2, 3 and 4 give "01020304".
std::string imageName(ImageValue image) {
    if (image == busyCursor)
        return "busy";
    if (image == standardCursor)
        return "standard";
    if (image == stopIcon)
        return "stop";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", image[0], image[1], image[2], image[3]);
    return hex;
}

// An empty or all-space text gives an empty view, because find_last_not_of then returns npos.
std::string_view withoutTrailingSpaces(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string barsShown(std::string_view text) {
    std::string shown;
    for (const char c : text)
        shown += c == shownBar ? std::string("\\|") : std::string(1, c);
    return shown;
}

} // namespace

void RecordingWindow::line(const std::string& text) {
    record_ += text + "\n";
}

// Lists, in fixed order, the state value of each known control inside the normalized range, e.g. "
// [MatchesFound 2]"; with none in range it gives an empty string, so the line stays bare. Needs
// options_.state to be non-null, which both callers check.
std::string RecordingWindow::shownValues(int first, int last) const {
    const ProgramState& state = *options_.state;
    const ControlRange controls = normalizedRange(first, last);
    std::string values;
    auto show = [&](int number, const std::string& value) {
        if (number >= controls.first && number <= controls.last)
            values += (values.empty() ? "" : ", ") + value;
    };
    show(control::replaceEntry, "ReplaceText " + quoted(state.ReplaceText.clipped()));
    show(control::matchesFound, "MatchesFound " + std::to_string(state.MatchesFound));
    show(control::filesFound, "FilesFound " + std::to_string(state.FilesFound));
    show(control::fileNumber, "FileNo " + std::to_string(state.FileNo));
    show(control::lineNumber, "LineNo " + std::to_string(state.LineNo));
    return values.empty() ? "" : " [" + values + "]";
}

void RecordingWindow::Redisplay(int first, int last) {
    // With redisplay off, the call leaves no line at all, not even the range.
    if (!options_.redisplay)
        return;
    line("Redisplay " + range(first, last) + (options_.state ? shownValues(first, last) : ""));
}

void RecordingWindow::DisableControls(int first, int last) {
    line("DisableControls " + range(first, last));
}

void RecordingWindow::EnableControls(int first, int last) {
    line("EnableControls " + range(first, last));
}

void RecordingWindow::SelectControl(int control) {
    line("SelectControl " + std::to_string(control));
}

void RecordingWindow::SetControlText(int control, std::string_view text) {
    line("SetControlText " + std::to_string(control) + " " + quoted(text));
}

void RecordingWindow::SetWindowCursor(ImageValue cursor) {
    line("SetWindowCursor " + imageName(cursor));
}

void RecordingWindow::RequestClose() {
    line("RequestClose");
}

int RecordingWindow::ShowMessage(std::string_view text, std::string_view caption, ImageValue icon) {
    std::string entry = "ShowMessage " + quoted(barsShown(withoutTrailingSpaces(text)));
    if (caption != messageCaption || icon != stopIcon)
        entry += " " + quoted(caption) + " " + imageName(icon);
    // A last of 0 asks for the line-number control alone, so at most LineNo is added.
    if (options_.state)
        entry += shownValues(control::lineNumber, 0);
    line(entry);
    // Every box gets 1 as its answer.
    return 1;
}

void RecordingWindow::SoundBeep() {
    line("SoundBeep");
}

} // namespace fr::test
