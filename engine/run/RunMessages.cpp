#include "engine/run/RunMessages.h"

#include "engine/run/WindowOps.h"

namespace fr {

namespace {

bool isControlByte(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return code < 0x20 || code == 0x7F;
}

/// The name as a message shows it: padded to its 13-character field, or whole and followed by
/// one space when it fills the field, so that it never runs into the next word. Its "|" is
/// shown as it stands and a control byte as "?", so that it never breaks the line.
std::string nameInMessage(const FileListRecord& entry) {
    std::string shown = entry.nameField();
    if (entry.NAME.size() >= FileListRecord::nameWidth)
        shown += ' ';
    for (char& byte : shown) {
        if (byte == '|')
            byte = shownBar;
        else if (isControlByte(byte))
            byte = '?';
    }
    return shown;
}

} // namespace

std::string fileErrorMessage(std::string_view action, const FileListRecord& entry,
                             const ErrorState& error) {
    std::string text = "An error occurred while ";
    text += action;
    text += ": ";
    text += nameInMessage(entry);
    text += "|Error: (";
    text += std::to_string(error.ErrorCode);
    text += ") ";
    text += error.ErrorText.view();
    return text;
}

void showFileError(ProgramState& state, WindowOps& window, std::string_view action) {
    window.ShowMessage(fileErrorMessage(action, state.FileList.MFQ, state.Error), messageCaption,
                       stopIcon);
}

std::string lineLengthMessage(const FileListRecord& entry) {
    std::string text = "The line-length of ";
    text += nameInMessage(entry);
    text += "exceeds 256. Can not process this file";
    return text;
}

} // namespace fr
