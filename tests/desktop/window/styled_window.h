// The simulator window as a user set it up before it opens: a language, a
// theme, a window size and, where the row asks for one, a system font of
// another size. Everything it changes for the process is put back when it
// goes, so that the next row starts from the defaults.
#pragma once

#include "shown_window.h"
#include "simulator_window.h"

#include "core/language.h"
#include "desktop/displays/theme.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/workspace_numbering.h"
#include "tests/support/row_share.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QSize>
#include <QtTest>

#include <memory>

namespace testsupport {

// The process-wide settings a row may change, restored on leaving.
class ProcessDefaults {
public:
    ProcessDefaults() = default;
    ProcessDefaults(const ProcessDefaults&) = delete;
    ProcessDefaults& operator=(const ProcessDefaults&) = delete;
    ~ProcessDefaults() {
        tovrin::desktop::setTheme(tovrin::desktop::Theme::Light, false);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        QApplication::setFont(font_);
    }

private:
    QFont font_ = QApplication::font();
};

struct StyledWindow {
    ProcessDefaults defaults;
    PrivateWindowHome home;
    std::unique_ptr<tovrin::desktop::MainWindow> window;

    // pointSize 0 keeps the system font as it is.
    StyledWindow(const QString& language, bool dark, QSize size, int pointSize = 0) {
        if (pointSize > 0) {
            QFont font = QApplication::font();
            font.setPointSize(pointSize);
            QApplication::setFont(font);
        }
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        window = makeSimulatorWindow();
        window->applyTheme(dark, false);
        window->resize(size);
        window->show();
    }

    // Exposed and laid out; false when the window never showed.
    [[nodiscard]] bool shown() const {
        if (!QTest::qWaitForWindowExposed(window.get())) {
            return false;
        }
        ShownWindow::settle();
        return true;
    }

    // The replay page of the recording at path, laid out: its times shown
    // and its first button inside the row that holds it.
    [[nodiscard]] bool showingReplayOf(const QString& path) const {
        if (!window->openRecordingFile(path)) {
            return false;
        }
        auto* replay = window->findChild<tovrin::desktop::ReplayWorkspace*>();
        auto* times = replay->findChild<QLabel*>(QStringLiteral("replayTimestamp"));
        auto* play = replay->findChild<QWidget*>(QStringLiteral("replayPlayPause"));
        const bool laidOut = QTest::qWaitFor([&] {
            return times->isVisible() && play->isVisible() && play->parentWidget()->rect().contains(play->geometry());
        });
        ShownWindow::settle();
        return laidOut;
    }

    // Previewing with samples on the live page, laid out.
    [[nodiscard]] bool previewingLive() const {
        if (!shown() || !window->controller().startPreview() || !previewWithSamples(window->controller())) {
            return false;
        }
        window->setWorkspace(int(tovrin::desktop::Workspace::Live));
        window->refresh();
        ShownWindow::settle();
        return true;
    }
};

// The languages and window sizes, in the light theme, for checks the theme
// does not change. Like every table of these rows, a test entry keeps only
// its share of them (row_share.h).
inline void addLanguageSizeColumns() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    RowShare share;
    for (const char* language : {"zh_CN", "en", "zh_TW"}) {
        for (const QSize size : {QSize(1000, 650), QSize(1280, 720), QSize(1440, 960)}) {
            if (!share.keepsNext()) {
                continue;
            }
            QTest::addRow("%s, %dx%d", language, size.width(), size.height()) << QString::fromLatin1(language) << size;
        }
    }
}

// The rows of language, theme and window size the window is checked over.
inline void addLanguageThemeSizeColumns() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    RowShare share;
    for (const char* language : {"zh_CN", "en", "zh_TW"}) {
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1000, 650), QSize(1280, 720), QSize(1440, 960)}) {
                if (!share.keepsNext()) {
                    continue;
                }
                QTest::addRow("%s, %s, %dx%d", language, dark ? "dark" : "light", size.width(), size.height())
                    << QString::fromLatin1(language) << dark << size;
            }
        }
    }
}

} // namespace testsupport
