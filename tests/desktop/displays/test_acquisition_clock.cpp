// The display editor's acquisition clock label, as the main window fills it.
#include "desktop/displays/acquisition_clock.h"

#include <QLabel>
#include <QtTest>

using namespace tovrin::desktop;

class AcquisitionClockTest : public QObject {
    Q_OBJECT

private slots:
    // A negative elapsed time selects the prompt, while 0.0 already counts as started. The 12.345
    // and 11.999 row shows rounding, not cutting off: 12.35 and 12.00.
    void clockText_data() {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<double>("sampleEnd");
        QTest::addColumn<QString>("text");
        QTest::newRow("never started") << -1.0 << 0.0 << "开始采集后显示计时";
        QTest::newRow("just started") << 0.0 << 0.0 << "经过 0.00 s / 样本末端 0.00 s";
        QTest::newRow("two decimals") << 12.345 << 11.999 << "经过 12.35 s / 样本末端 12.00 s";
        QTest::newRow("channel without status") << 3.0 << 0.0 << "经过 3.00 s / 样本末端 0.00 s";
    }
    void clockText() {
        QFETCH(double, elapsed);
        QFETCH(double, sampleEnd);
        QFETCH(QString, text);
        QCOMPARE(acquisitionClockText(elapsed, sampleEnd), text);
    }

    // The clock label sits one level down, under page, so looking only at the root's direct
    // children would miss it. The second label has no object name and must keep its text.
    void clockFillsTheNamedLabelAnywhereBelowTheRoot() {
        QWidget root;
        auto* page = new QWidget(&root);
        auto* clock = new QLabel(page);
        clock->setObjectName(QStringLiteral("acquisitionClockStatus"));
        auto* other = new QLabel(QStringLiteral("x"), &root);
        updateAcquisitionClock(root, 1.5, 1.25);
        QCOMPARE(clock->text(), QStringLiteral("经过 1.50 s / 样本末端 1.25 s"));
        QCOMPARE(other->text(), QStringLiteral("x"));

        // Without a matching label there is nothing to compare; the call only has to return.
        QWidget withoutClock;
        updateAcquisitionClock(withoutClock, 1.0, 1.0); // nothing to fill, nothing happens
    }
};

// Supplies main() and the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(AcquisitionClockTest)
#include "test_acquisition_clock.moc"
