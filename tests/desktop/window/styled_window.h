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

#include <array>
#include <cstddef>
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

// Under the sanitizers a window costs several times what it costs optimised,
// and what they look for (memory and undefined behaviour) does not hang on
// which language meets which theme and size. There the grid keeps the half of
// its rows in which every language still meets every theme and every size,
// and every theme every size; the optimised build checks every row.
inline bool checksWholeGrid() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) // GCC
    return false;
#elif defined(__has_feature) // clang
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

// The rows of language, theme and window size the window is checked over.
inline void addLanguageThemeSizeColumns() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    RowShare share;
    const bool wholeGrid = checksWholeGrid();
    const std::array<const char*, 3> languages{"zh_CN", "en", "zh_TW"};
    const std::array<QSize, 3> sizes{QSize(1000, 650), QSize(1280, 720), QSize(1440, 960)};
    for (std::size_t language = 0; language < languages.size(); ++language) {
        for (const bool dark : {false, true}) {
            for (std::size_t size = 0; size < sizes.size(); ++size) {
                // The theme that follows the parity of language and size:
                // each language and size meet once, and each meets both themes.
                const bool pairRow = (language + size) % 2 == std::size_t(dark);
                if ((!wholeGrid && !pairRow) || !share.keepsNext()) {
                    continue;
                }
                QTest::addRow("%s, %s, %dx%d", languages[language], dark ? "dark" : "light", sizes[size].width(),
                              sizes[size].height())
                    << QString::fromLatin1(languages[language]) << dark << sizes[size];
            }
        }
    }
}

} // namespace testsupport
