// The calibration page's two tabs on the smallest allowed windows, in every
// language and with a large system font: no sideways scrolling, every text
// whole, every form row with the room of its label and its field, and the
// point table's headings whole.
#include "styled_window.h"
#include "window_fit.h"

#include "desktop/window/workspace_numbering.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

constexpr int kLargeFontPixels = 12;

// The system font of a row, put back when the row ends.
class SystemFont {
public:
    explicit SystemFont(int pixelSize) {
        if (pixelSize > 0) {
            QFont font = QApplication::font();
            font.setPixelSize(pixelSize);
            QApplication::setFont(font);
        }
    }
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;
    ~SystemFont() { QApplication::setFont(font_); }

private:
    QFont font_ = QApplication::font();
};

bool isControl(const QWidget* widget) {
    return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// Every label and field of every form of the tab: no two cover each other,
// as a label placed over the field of the row above would.
QStringList overlappingFormItems(const QWidget& tab) {
    QStringList overlaps;
    for (const QFormLayout* form : tab.findChildren<QFormLayout*>()) {
        QList<QPair<QString, QRect>> items;
        for (int row = 0; row < form->rowCount(); ++row) {
            for (const auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                const QLayoutItem* item = form->itemAt(row, role);
                if (item == nullptr || item->isEmpty() || item->geometry().isEmpty()) {
                    continue;
                }
                const auto* label = qobject_cast<const QLabel*>(item->widget());
                items.append({label != nullptr ? label->text() : QStringLiteral("row %1 field").arg(row),
                              item->geometry()});
            }
        }
        for (int a = 0; a < items.size(); ++a) {
            for (int b = a + 1; b < items.size(); ++b) {
                if (items[a].second.intersects(items[b].second)) {
                    overlaps << QStringLiteral("\"%1\" overlaps \"%2\"").arg(items[a].first, items[b].first);
                }
            }
        }
    }
    return overlaps;
}

// Controls of the tab that reach past the view's left or right edge.
QStringList cutSideways(const QScrollArea& area, const QWidget& tab) {
    QStringList cut;
    const int right = area.viewport()->width();
    for (const QWidget* child : tab.findChildren<QWidget*>()) {
        if (!isControl(child) || !child->isVisibleTo(&tab) || child->size().isEmpty()) {
            continue;
        }
        const int left = child->mapTo(area.viewport(), QPoint(0, 0)).x();
        if (left < 0 || left + child->width() > right) {
            cut << describe(*child) + QStringLiteral(" spans %1 to %2 of %3").arg(left).arg(left + child->width()).arg(right);
        }
    }
    return cut;
}

// Headings of the table's columns narrower than their titles; a table
// whose titles need more than its width scrolls them into view itself.
QStringList cutHeadings(const QTableWidget& table) {
    QStringList cut;
    const QHeaderView* header = table.horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) {
            continue;
        }
        const QString title = table.horizontalHeaderItem(column)->text();
        if (header->sectionSize(column) < header->sectionSizeHint(column)) {
            cut << QStringLiteral("\"%1\" in %2 px of %3")
                       .arg(title)
                       .arg(header->sectionSize(column))
                       .arg(header->sectionSizeHint(column));
        }
    }
    return cut;
}

} // namespace

class WindowCalibrationFitTest : public QObject {
    Q_OBJECT

private slots:
    void tabsFitTheWindow_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<int>("tab");
        RowShare share;
        for (const char* language : {"zh_CN", "en", "zh_TW"}) {
            for (const QSize size : {QSize(1000, 650), QSize(1280, 720)}) {
                for (const int fontPixels : {0, kLargeFontPixels}) {
                    for (const int tab : {0, 1}) {
                        if (!share.keepsNext()) {
                            continue;
                        }
                        // Each theme on every other row, for the grabs.
                        const bool dark = (fontPixels == 0) == (tab == 0);
                        QTest::addRow("%s, %dx%d, %s font, %s", language, size.width(), size.height(),
                                      fontPixels == 0 ? "default" : "12 px", tab == 0 ? "sensitivity" : "multi-point")
                            << QString::fromLatin1(language) << dark << size << fontPixels << tab;
                    }
                }
            }
        }
    }
    void tabsFitTheWindow() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(int, fontPixels);
        QFETCH(int, tab);
        const SystemFont font(fontPixels);
        StyledWindow shown(language, dark, size);
        QVERIFY(shown.shown());
        shown.window->setWorkspace(int(Workspace::Calibration));
        shown.window->refresh();
        auto* modes = shown.window->findChild<QTabWidget*>(QStringLiteral("calibrationModes"));
        auto* area = shown.window->findChild<QScrollArea*>(QStringLiteral("calibrationScrollArea"));
        QVERIFY(modes != nullptr && area != nullptr);
        modes->setCurrentIndex(tab);
        ShownWindow::settle();
        const QString grab = QStringLiteral("calibration fit ") + QString::fromLatin1(QTest::currentDataTag());
        keepGrabWhenAsked(*shown.window, grab);
        // The whole tab, also where the window shows only part of it.
        keepGrabWhenAsked(*area->widget(), grab + QStringLiteral(" whole"));
        const QWidget& page = *modes->currentWidget();

        QVERIFY2(area->horizontalScrollBar()->maximum() == 0,
                 qPrintable(QStringLiteral("scrolls %1 px sideways").arg(area->horizontalScrollBar()->maximum())));
        QStringList faults = cutSideways(*area, page);
        faults << cutTexts(page) << overlappingControls(page) << overlappingFormItems(page);
        for (const QTableWidget* table : page.findChildren<QTableWidget*>()) {
            if (table->isVisibleTo(&page)) {
                faults << cutHeadings(*table);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(WindowCalibrationFitTest)

#include "test_window_calibration_fit.moc"
