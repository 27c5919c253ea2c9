// Readings and units as the user reads them in the window at its smaller
// sizes and in each language: the task panel's duration fields show their
// units and arrows, its note on the crossings that start no file shows whole
// in trigger mode, the calibration page keeps to its width, and on the
// replay page the spectrum reading keeps numbers with their units, the plot's
// cursor reading keeps its value and a card's caption never ends in a torn
// interval.
#include "replay_rig.h"
#include "styled_window.h"

#include "core/translation.h"
#include "desktop/displays/numeric_card.h"
#include "desktop/displays/numeric_card_widgets.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/panels/duration_edit.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/workspace_numbering.h"
#include "tests/support/async_wait.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// The smaller window sizes in each language, where text runs out of room.
void addLanguageSmallSizeColumns() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (const char* language : {"zh_CN", "en", "zh_TW"}) {
        for (const QSize size : {QSize(1000, 650), QSize(1280, 720)}) {
            QTest::addRow("%s, %dx%d", language, size.width(), size.height()) << QString::fromLatin1(language) << size;
        }
    }
}

// A spin box's text that its editor cannot show whole, or arrows it has no
// room for; empty when it shows both.
QString cutSpinBox(const QAbstractSpinBox& box) {
    const auto* editor = box.findChild<QLineEdit*>();
    const QMargins margins = editor->textMargins();
    // QLineEdit keeps 2 px on either side of its text.
    const int room = editor->contentsRect().width() - margins.left() - margins.right() - 4;
    const int needed = editor->fontMetrics().horizontalAdvance(editor->text());
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxEditField;
    option.buttonSymbols = box.buttonSymbols();
    option.frame = box.hasFrame();
    const QRect up = box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &box);
    if (needed > room) {
        return QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(box.objectName(), editor->text()).arg(needed).arg(room);
    }
    if (up.width() < 10 || !box.rect().contains(up) || editor->geometry().right() >= up.left()) {
        return QStringLiteral("%1: arrows at %2,%3 %4 px wide, editor ends at %5")
            .arg(box.objectName())
            .arg(up.x())
            .arg(up.y())
            .arg(up.width())
            .arg(editor->geometry().right());
    }
    // Inside a page that scrolls, the arrows are in its view, not off to the side.
    for (const QWidget* up = box.parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up)) {
            const int right = box.mapTo(area->viewport(), QPoint(box.width(), 0)).x();
            if (right > area->viewport()->width()) {
                return QStringLiteral("%1: ends at %2, past its page's %3")
                    .arg(box.objectName())
                    .arg(right)
                    .arg(area->viewport()->width());
            }
            break;
        }
    }
    return {};
}

// The configuration page with the acquisition-task panel's tab shown, its
// task in the mode of the given code; null when the window has no such panel
// in a tab.
QWidget* showTaskPanel(MainWindow& window, int mode) {
    window.setWorkspace(int(Workspace::Configuration));
    auto* panel = window.findChild<QWidget*>(QStringLiteral("acquisitionTaskPanel"));
    QTabWidget* tabs = nullptr;
    for (QWidget* up = panel ? panel->parentWidget() : nullptr; up != nullptr && tabs == nullptr;
         up = up->parentWidget()) {
        tabs = qobject_cast<QTabWidget*>(up);
    }
    if (tabs == nullptr) {
        return nullptr;
    }
    tabs->setCurrentIndex(tabs->indexOf(panel));
    auto* modes = panel->findChild<QComboBox*>(QStringLiteral("acquisitionTaskMode"));
    modes->setCurrentIndex(modes->findData(mode));
    ShownWindow::settle();
    return panel;
}

// The lines of text laid out in width: where one starts right after a
// number, that number lost its unit to the line before.
QStringList unitsParted(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList parted;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        if (start >= 2 && text.at(start - 1).isSpace() && text.at(start - 2).isDigit()) {
            parted << QStringLiteral("at %1 px: \"%2\"").arg(width).arg(text.mid(start, line.textLength()));
        }
    }
    layout.endLayout();
    return parted;
}

} // namespace

class WindowReadingsTest : public QObject {
    Q_OBJECT

private slots:
    // Every field of the periodic task's durations shows its whole value
    // with its unit, and its arrows.
    void durationFieldsShowTheirUnitsAndArrows_data() { addLanguageSmallSizeColumns(); }
    void durationFieldsShowTheirUnitsAndArrows() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        StyledWindow styled(language, false, size);
        QVERIFY(styled.shown());
        MainWindow& window = *styled.window;
        QWidget* panel = showTaskPanel(window, 1); // periodic: a duration and an interval
        QVERIFY(panel != nullptr);
        QStringList cut;
        int fields = 0;
        for (const DurationEdit* edit : panel->findChildren<DurationEdit*>()) {
            if (!edit->isVisibleTo(&window)) {
                continue;
            }
            for (const QAbstractSpinBox* field : edit->findChildren<QAbstractSpinBox*>()) {
                ++fields;
                if (const QString fault = cutSpinBox(*field); !fault.isEmpty()) {
                    cut << fault;
                }
            }
        }
        QVERIFY(fields >= 6);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // A trigger task says which crossings start no file and that files
    // whose pre-trigger time reaches back past the trigger before share
    // samples: the note shows every line of its translated text inside the
    // panel's page, which does not scroll sideways.
    void theCrossingNoteShowsWhole_data() { addLanguageSmallSizeColumns(); }
    void theCrossingNoteShowsWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        StyledWindow styled(language, false, size);
        QVERIFY(styled.shown());
        MainWindow& window = *styled.window;
        QVERIFY(showTaskPanel(window, 1) != nullptr);
        auto* note = window.findChild<QLabel*>(QStringLiteral("acquisitionTaskCrossingNote"));
        QVERIFY(note != nullptr);
        QVERIFY(!note->isVisibleTo(&window)); // periodic tasks have no crossings
        QWidget* panel = showTaskPanel(window, 4);

        QVERIFY(note->isVisibleTo(&window));
        const char* source =
            "写入文件期间及开始后的触发前时长内，触发不另起文件。触发前时长长于到下一次触发的时间时，相邻的文件会有相同的样本。";
        QCOMPARE(note->text(), desktop::tr(source));
        QCOMPARE(note->text() == QString::fromUtf8(source), language == QStringLiteral("zh_CN"));
        QVERIFY2(note->height() >= note->heightForWidth(note->width()),
                 qPrintable(QStringLiteral("%1 px tall, needs %2").arg(note->height()).arg(note->heightForWidth(note->width()))));
        auto* area = panel->findChild<QScrollArea*>();
        QVERIFY(area != nullptr);
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        const int right = note->mapTo(area->viewport(), QPoint(note->width(), 0)).x();
        QVERIFY2(right <= area->viewport()->width(),
                 qPrintable(QStringLiteral("the note ends at %1 of %2").arg(right).arg(area->viewport()->width())));
    }

    // The calibration page fits its width: nothing scrolls sideways and the
    // conversion note ends inside the page.
    void calibrationPageKeepsToItsWidth_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("zh_CN, 1000x650") << "zh_CN" << QSize(1000, 650);
        QTest::newRow("zh_TW, 1000x650") << "zh_TW" << QSize(1000, 650);
        QTest::newRow("zh_TW, 1280x720") << "zh_TW" << QSize(1280, 720);
        QTest::newRow("en, 1280x720") << "en" << QSize(1280, 720);
        QTest::newRow("en, 1000x650") << "en" << QSize(1000, 650);
    }
    void calibrationPageKeepsToItsWidth() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        StyledWindow styled(language, false, size);
        QVERIFY(styled.shown());
        MainWindow& window = *styled.window;
        window.setWorkspace(int(Workspace::Calibration));
        ShownWindow::settle();
        auto* area = window.findChild<QScrollArea*>(QStringLiteral("calibrationScrollArea"));
        auto* note = window.findChild<QLabel*>(QStringLiteral("scaleMethodInfo"));
        QVERIFY(area != nullptr && note != nullptr);
        QVERIFY(note->isVisibleTo(&window));
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        const int noteRight = note->mapTo(area->viewport(), QPoint(note->width(), 0)).x();
        QVERIFY2(noteRight <= area->viewport()->width(),
                 qPrintable(QStringLiteral("the note ends at %1 of %2").arg(noteRight).arg(area->viewport()->width())));
    }

    // A nine-channel recording with its cursor placed and its spectrum on:
    // the spectrum reading never leaves a unit at the start of a line, the
    // plots' cursor readings keep their values, and a narrowed card's
    // caption loses its interval whole.
    void replayReadingsKeepTheirValues_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("en, 1280x720") << "en" << QSize(1280, 720);
        QTest::newRow("en, 1000x650") << "en" << QSize(1000, 650);
        QTest::newRow("zh_CN, 1000x650") << "zh_CN" << QSize(1000, 650);
        QTest::newRow("zh_TW, 1000x650") << "zh_TW" << QSize(1000, 650);
    }
    void replayReadingsKeepTheirValues() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("nine.tov"));
        const std::vector<ChannelDescriptor> channels = linearChannels(9);
        writeRecording(path, channels, risingBlocks(channels, 400));
        StyledWindow styled(language, false, size);
        QVERIFY(styled.shown());
        QVERIFY(styled.showingReplayOf(path));
        MainWindow& window = *styled.window;
        auto* page = window.findChild<ReplayWorkspace*>();
        page->seekReplay(2.5, nullptr);
        page->toggleReplaySpectrum()->setChecked(true);
        auto* reading = window.findChild<QLabel*>(QStringLiteral("replaySpectrumReading"));
        QVERIFY(reading != nullptr);
        TOVRIN_TRY_VERIFY(reading->text().contains(QLatin1String("2.500")));
        ShownWindow::settle();

        QStringList parted;
        for (int width = reading->contentsRect().width(); width >= 120; width -= 3) {
            parted << unitsParted(reading->text(), reading->font(), width);
        }
        QVERIFY2(parted.isEmpty(), qPrintable(parted.join(QLatin1Char('\n'))));

        auto* deck = window.findChild<PlotDeck*>(QStringLiteral("replayPlotDeck"));
        int readings = 0;
        for (const QLabel* cursor : deck->findChildren<QLabel*>()) {
            if (!cursor->objectName().startsWith(QLatin1String("plotCursorReading_")) || cursor->isHidden()) {
                continue;
            }
            ++readings;
            const QString full = cursor->toolTip();
            const QString value = full.mid(full.indexOf(QStringLiteral(" · ")) + 3);
            QVERIFY2(!value.isEmpty() && cursor->text().contains(value),
                     qPrintable(QStringLiteral("\"%1\" shows \"%2\"").arg(full, cursor->text())));
        }
        QVERIFY(readings > 0);

        auto* cards = window.findChild<NumericDeck*>(QStringLiteral("replayNumericDeck"));
        QVERIFY(!cards->cards().empty());
        cards->resizeCard(0, QSize(kMinimumCardWidth, kDefaultCardHeight));
        ShownWindow::settle();
        const NumericCaption& caption = *cards->cards().front().caption;
        const QString whole = caption.fullText;
        const QString shown = caption.text();
        if (caption.fontMetrics().horizontalAdvance(whole) <= caption.contentsRect().width()) {
            QCOMPARE(shown, whole);
            return;
        }
        const QString withoutInterval = whole.left(whole.lastIndexOf(QStringLiteral(" · ")));
        const QString kept = shown.endsWith(QChar(0x2026)) ? shown.chopped(1) : shown;
        QVERIFY2(withoutInterval.startsWith(kept), qPrintable(QStringLiteral("\"%1\" shows \"%2\"").arg(whole, shown)));
    }
};

QTEST_MAIN(WindowReadingsTest)
#include "test_window_readings.moc"
