// The duration editor and the task channel header stay readable in both
// themes with the main window sheet applied as the application applies it:
// the theme's palette on the application, the sheet on the main window.
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/duration_edit.h"
#include "desktop/panels/task_channel_header.h"
#include "tests/support/contrast_check.h"

#include <QLabel>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovrin::desktop;

// Shows a duration editor and a task channel table in a themed main window, once per theme, and
// fails with a list of the texts whose contrast is too low. Texts painted by the table header are
// handed to the checker as rectangles in window coordinates, because they are not widgets of their
// own. cleanup() puts the light theme back after each data row, since the theme outlives the
// window.
class PanelContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { setTheme(Theme::Light, false); }

    void editorsAreReadable_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    void editorsAreReadable() {
        QFETCH(Theme, theme);
        setTheme(theme, false);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        auto* root = new QWidget;
        root->setObjectName(QStringLiteral("centralRoot"));
        auto* layout = new QVBoxLayout(root);
        // 3661.5 s is 1 h 1 min 1.5 s, so hours, minutes and seconds all have a nonzero part.
        layout->addWidget(new DurationEdit("acquisitionTaskDurationSeconds", root, 3661.5));
        auto* table = new QTableWidget(2, 4, root);
        table->setObjectName(QStringLiteral("acquisitionTaskChannels"));
        table->setHorizontalHeaderLabels(
            {QString(), QStringLiteral("Rate"), QStringLiteral("Unit"), QStringLiteral("Zero time")});
        for (int row = 0; row < 2; ++row) {
            auto* item = new QTableWidgetItem(QStringLiteral("AI%1").arg(row + 1));
            // One checked and one unchecked row, so that both states of the box are drawn.
            item->setCheckState(row == 0 ? Qt::Checked : Qt::Unchecked);
            table->setItem(row, 0, item);
        }
        TaskChannelHeader& header = installTaskChannelHeader(*table);
        table->setColumnWidth(0, 180);
        table->setColumnWidth(3, 200);
        layout->addWidget(table);
        window.setCentralWidget(root);
        window.resize(720, 320);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        std::vector<testsupport::TextArea> sections;
        // Starts at 1 because column 0 has an empty label; its heading is checked through
        // header.heading() below.
        for (int logical = 1; logical < table->columnCount(); ++logical) {
            const QRect section(header.sectionViewportPosition(logical), 0, header.sectionSize(logical),
                                header.viewport()->height());
            // Takes 2 px off the left, top and bottom and 3 px off the right: a section 200 px
            // wide is measured over 195 px, clear of its edges.
            sections.push_back({QStringLiteral("header section %1").arg(logical),
                                QRect(header.viewport()->mapTo(&window, section.topLeft()), section.size())
                                    .adjusted(2, 2, -3, -2)});
        }
        QVERIFY(header.heading()->isVisibleTo(&window));
        const QStringList problems = testsupport::lowContrastTexts(window, sections);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(PanelContrastTest)
#include "test_panel_contrast.moc"
