#include "shell/window/Beep.h"

#include <QApplication>
#include <QLoggingCategory>
#include <canberra.h>

namespace fr {
namespace {

Q_LOGGING_CATEGORY(beepLog, "fr.beep", QtWarningMsg)

} // namespace

Beep::Beep() {
    // The driver and its sound server are only looked for when the first sound is played.
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Find & Replace",
                            CA_PROP_APPLICATION_ID, "fr", nullptr);
}

Beep::~Beep() {
    if (context_ != nullptr)
        ca_context_destroy(context_);
}

Beep::Path Beep::sound() {
    const int result = context_ == nullptr
                           ? CA_ERROR_INVALID
                           : ca_context_play(context_, 0, CA_PROP_EVENT_ID, "bell",
                                             CA_PROP_EVENT_DESCRIPTION, "Input refused", nullptr);
    if (result == CA_SUCCESS) {
        qCDebug(beepLog, "event sound");
        return Path::EventSound;
    }
    qCDebug(beepLog, "toolkit beep (event sound: %s)", ca_strerror(result));
    QApplication::beep();
    return Path::ToolkitBeep;
}

} // namespace fr
