#pragma once

#include "engine/run/WindowOps.h"
#include "engine/state/ProgramState.h"

#include <array>
#include <cstdint>
#include <variant>

namespace fr {

/// The variable that a control shows or edits: a text for an entry, the flag of the check
/// box, a count for a number display.
using BoundVariable =
    std::variant<std::monostate, FixedText<13> ProgramState::*, FixedText<64> ProgramState::*,
                 std::uint8_t ProgramState::*, std::int32_t ProgramState::*>;

enum class ControlKind { Panel, Prompt, Entry, Label, NumberDisplay, CheckBox, Button };
enum class TextColour { Window, Blue, Green };

/// One control of the main window, in dialog units. A width or height of 0 sizes the control
/// to its text.
struct ControlDefinition {
    int number;
    ControlKind kind;
    const char* text; // a number display's format
    int x;
    int y;
    int width;
    int height;
    TextColour colour;
    BoundVariable variable;
    /// The control whose text names this one, for screen readers too; 0 for none.
    int prompt;
    /// What names a display that the window shows no prompt for; nullptr for none.
    const char* spokenName;
};

namespace detail {

constexpr std::array<ControlDefinition, control::count> makeControlTable() {
    using enum ControlKind;
    using enum TextColour;
    using S = ProgramState;
    using namespace control;
    return {{
        {panel, Panel, "", 5, 6, 220, 95, Window, {}, 0, nullptr},
        {maskPrompt, Prompt, "&File (-mask):", 14, 15, 0, 0, Window, {}, 0, nullptr},
        {maskEntry, Entry, "", 64, 15, 60, 10, Window, &S::FileMask, maskPrompt, nullptr},
        {fileCountPrompt, Label, "Nr of files:", 155, 15, 0, 0, Window, {}, 0, nullptr},
        {fileCount, NumberDisplay, "n4", 194, 15, 0, 0, Blue, &S::FileCount, fileCountPrompt,
         nullptr},
        {searchPrompt, Prompt, "&Search for:", 14, 29, 0, 0, Window, {}, 0, nullptr},
        {searchEntry, Entry, "", 64, 29, 150, 10, Window, &S::SearchText, searchPrompt, nullptr},
        {replacePrompt, Prompt, "&Replace with:", 14, 43, 0, 0, Window, {}, 0, nullptr},
        {replaceEntry, Entry, "", 64, 43, 150, 10, Window, &S::ReplaceText, replacePrompt, nullptr},
        {caseCheckBox, CheckBox, " NOT case sensitive", 64, 57, 0, 0, Window, &S::IgnoreCase, 0,
         nullptr},
        {matchesFoundPrompt, Label, "Matches found:", 14, 72, 0, 0, Window, {}, 0, nullptr},
        {filesFoundPrompt, Label, "Files found:", 155, 72, 0, 0, Window, {}, 0, nullptr},
        {matchesFound, NumberDisplay, "n7", 64, 72, 0, 0, Blue, &S::MatchesFound,
         matchesFoundPrompt, nullptr},
        {filesFound, NumberDisplay, "n4", 194, 72, 0, 0, Blue, &S::FilesFound, filesFoundPrompt,
         nullptr},
        {fileNumber, NumberDisplay, "n4b", 14, 84, 0, 0, Green, &S::FileNo, 0, "File number"},
        {progressText, Label, "", 64, 84, 0, 0, Green, {}, 0, "Progress"},
        {lineNumber, NumberDisplay, "n6b", 188, 84, 0, 0, Green, &S::LineNo, 0, "Line number"},
        {okButton, Button, "&Ok", 58, 106, 45, 14, Window, {}, 0, nullptr},
        {cancelButton, Button, "&Cancel", 126, 106, 45, 14, Window, {}, 0, nullptr},
    }};
}

} // namespace detail

/// What each control of the main window is, in the order of creation, which is also the
/// order of the focus under Tab: controlTable[n - 1] is control n.
inline constexpr std::array<ControlDefinition, control::count> controlTable =
    detail::makeControlTable();

constexpr bool numberedInOrder() {
    for (std::size_t i = 0; i < controlTable.size(); ++i)
        if (controlTable[i].number != static_cast<int>(i) + 1)
            return false;
    return true;
}
static_assert(numberedInOrder(), "controlTable[n - 1] is control n");

/// The definition of control `number`, or nullptr.
constexpr const ControlDefinition* definitionOf(int number) {
    if (number < 1 || number > control::count)
        return nullptr;
    return &controlTable[static_cast<std::size_t>(number - 1)];
}

/// A display shows a value that its prompt or spoken name names: the number displays and the
/// progress text.
constexpr bool isDisplay(const ControlDefinition& definition) {
    return definition.kind == ControlKind::NumberDisplay || definition.spokenName != nullptr;
}

} // namespace fr
