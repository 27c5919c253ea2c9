// The screenshots of the self-test modes taken without a display, through
// the built program: the window stands on the offscreen platform's small
// placeholder screen, yet every picture shows it whole at a size it allows.
#include "program_runner.h"

#include "desktop/window/window_sizes.h"

#include <QImage>
#include <QSize>
#include <QtTest>

using namespace testsupport;

class SelfTestScreenshotSizeTest : public QObject {
    Q_OBJECT

private slots:
    // Without a display the window stands on the offscreen platform's small
    // placeholder screen; every screenshot mode still shows it whole, at the
    // size it is built for, or at the size Qt's window geometry option asks
    // for, in either spelling, where the window allows that size.
    void screenshotsWithoutADisplayShowTheWindowAtItsOwnSize_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QSize>("size");
        const QSize built = tovrin::desktop::kWindowBuiltSize;
        QTest::newRow("screenshot") << QStringList{"--screenshot", "s.png"} << built;
        QTest::newRow("configuration screenshot") << QStringList{"--config-screenshot", "s.png"} << built;
        QTest::newRow("startup screenshot") << QStringList{"--startup-screenshot", "s.png"} << built;
        QTest::newRow("size asked for") << QStringList{"--screenshot", "s.png", "-qwindowgeometry", "1200x800"}
                                        << QSize(1200, 800);
        QTest::newRow("size and place asked for in the long form")
            << QStringList{"--config-screenshot", "s.png", "--qwindowgeometry=1100x700+20+30"} << QSize(1100, 700);
        QTest::newRow("size below the least asked for")
            << QStringList{"--screenshot", "s.png", "-qwindowgeometry", "640x480"}
            << tovrin::desktop::kWindowLeastSize;
    }
    void screenshotsWithoutADisplayShowTheWindowAtItsOwnSize() {
        QFETCH(QStringList, arguments);
        QFETCH(QSize, size);
        ProgramHome home;
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 0);
        const QImage image(home.file(QStringLiteral("s.png")));
        QCOMPARE(image.size() / image.devicePixelRatio(), size);
    }
};

QTEST_MAIN(SelfTestScreenshotSizeTest)
#include "test_self_test_screenshot_size.moc"
