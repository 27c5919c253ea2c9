/*
 * Shows a launch refusal in a message box. A launch first offers the text to a running instance,
 * and only if that does not take it creates a short-lived QApplication for a box of its own. The
 * running window shows such a text without blocking its event loop.
 */
#include "app/launch/refusal_without_terminal.h"

#include "app/display/display_check.h"
#include "app/single_instance/handoff_client.h"
#include "app/single_instance/runtime_folder.h"
#include "app/single_instance/window_activation.h"
#include "desktop/window/main_window.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

QMessageBox* refusalBox(const QString& refusal, QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(), refusal, QMessageBox::Ok,
                                parent);
    box->setObjectName(QStringLiteral("launchRefusal"));
    return box;
}

} // namespace

bool standardErrorIsATerminal() {
    // isatty gives 0 for errors as well, so a closed descriptor counts as no terminal.
    return ::isatty(STDERR_FILENO) == 1;
}

void showRefusalWithoutTerminal(char* programName, const QString& refusal) {
    settleRuntimeFolder();
    HandoffRequest request;
    request.refusal = refusal;
    request.tokens = launchActivationTokens();
    if (handOffToRunningInstance(request).taken) {
        return;
    }
    const DisplayPlan display = planDisplay(false, {});
    if (display.choice != DisplayChoice::AsConfigured) {
        return;
    }
    if (!display.platform.isEmpty()) {
        // Qt reads this variable while QApplication is constructed, so it must be set before that.
        qputenv("QT_QPA_PLATFORM", display.platform.toUtf8());
    }
    // Only the program name is passed on, not the launch's other arguments. QApplication keeps
    // references to both variables, so they must outlive it.
    int count = 1;
    char* arguments[] = {programName, nullptr};
    QApplication application(count, arguments);
    // Declared after the application so that it is destroyed first. The pointer owns the box,
    // which therefore must not get WA_DeleteOnClose.
    std::unique_ptr<QMessageBox> box(refusalBox(refusal, nullptr));
    box->exec();
}

void showRefusalInWindow(MainWindow& window, const QString& refusal, const ActivationTokens& tokens) {
    QMessageBox* box = refusalBox(refusal, &window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    bringToFront(window, tokens);
    box->open();
}

} // namespace tovrin::desktop
