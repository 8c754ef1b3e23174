#include "shell/window/Beep.h"

#include <QApplication>
#include <QLoggingCategory>
#include <canberra.h>
#include <vector>

namespace fr {
namespace {

Q_LOGGING_CATEGORY(beepLog, "fr.beep", QtWarningMsg)

/// Contexts that live on, reachable, until the process ends.
std::vector<ca_context*>& keptContexts() {
    static auto* kept = new std::vector<ca_context*>;
    return *kept;
}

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
    // Destroying a context unloads its sound driver while the thread that played the last
    // sound may still be on its way out, which crashes a program that ends right after a beep.
    if (context_ != nullptr)
        keptContexts().push_back(context_);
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
