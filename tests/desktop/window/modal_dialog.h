// Acting on a modal dialog that the code under test opens with exec(): the
// action runs from the dialog's own event loop once the dialog is the active
// modal widget.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace testsupport {

class ModalActor : public QObject {
public:
    explicit ModalActor(std::function<void(QDialog&)> act) : act_(std::move(act)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        timer_.stop();
        const std::function<void(QDialog&)> act = std::move(act_);
        deleteLater();
        act(*dialog);
    }

    std::function<void(QDialog&)> act_;
    QTimer timer_;
};

// Runs act on the next modal dialog; act must close it (accept or reject).
inline void whenModal(std::function<void(QDialog&)> act) {
    new ModalActor(std::move(act));
}

} // namespace testsupport
