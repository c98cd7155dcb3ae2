#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Works on the next modal dialog of class T once it is shown (exec() is
// running): the test's scripted hand on a real dialog.
template <class T>
void OnNextDialog(std::function<void(T *)> work)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        work(dialog);
    });
    timer->start();
}
