#include "shell/resources/ProgramIcon.h"

// The resource lives in a static library, so it has to be pulled in by name.
static void initProgramResources() {
    Q_INIT_RESOURCE(resources);
}

namespace fr {

QIcon programIcon() {
    initProgramResources();
    // The 32-pixel drawing is the program's own icon; the others keep a scaled title bar,
    // a task switcher and a HiDPI screen sharp.
    QIcon icon(QStringLiteral(":/LOCATE_ICO"));
    for (const int size : {16, 22, 24, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/fr-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace fr
