#include "tests/shell/ModalAnswer.h"

#include <QApplication>

namespace fr {

void answerNextModal(std::function<void(QWidget* box)> answer) {
    QMetaObject::invokeMethod(
        qApp,
        [answer] {
            // Events can be processed before the box opens; then wait for the next round.
            if (QWidget* box = QApplication::activeModalWidget())
                answer(box);
            else
                answerNextModal(answer);
        },
        Qt::QueuedConnection);
}

} // namespace fr
