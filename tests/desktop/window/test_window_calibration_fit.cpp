// The calibration page's two tabs on the smallest allowed windows, in every
// language, each theme and with a 12 px system font, as the program opens
// on its one simulated device: besides what the window's geometry sweep
// looks for, every row of every form has the room of its label and its
// field, as a label drawn over the field above would not.
#include "geometry_faults.h"
#include "styled_window.h"
#include "window_fit.h"

#include "desktop/window/workspace_numbering.h"

#include <QFormLayout>
#include <QScrollArea>
#include <QTabWidget>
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
                const QWidget* widget = item->widget();
                const auto* label = qobject_cast<const QLabel*>(widget);
                const QString name = label != nullptr    ? label->text()
                                     : widget != nullptr ? describe(*widget)
                                                         : QStringLiteral("the field of row %1").arg(row);
                items.append({name, item->geometry()});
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

        QStringList faults = geometryFaults(*shown.window);
        faults << overlappingFormItems(page);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(WindowCalibrationFitTest)

#include "test_window_calibration_fit.moc"
