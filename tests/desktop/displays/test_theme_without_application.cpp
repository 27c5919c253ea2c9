// The theme switch before any application object exists (as at start-up,
// before the entry point builds one): the theme and the key are stored, no
// palette is set. Its own executable, because a test executable normally has
// an application object from the start.
#include "desktop/displays/theme.h"
#include "waveform_fixture.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovrin::desktop;

class ThemeWithoutApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void themeIsStoredButNoPaletteIsSet() {
        QTemporaryDir settingsDir;
        QVERIFY(settingsDir.isValid());
        fixture::usePrivateSettings(settingsDir);
        QSettings settings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
        QVERIFY(settings.fileName().startsWith(settingsDir.path()));
        QVERIFY(QCoreApplication::instance() == nullptr);

        setTheme(Theme::Dark, true);
        QVERIFY(isDarkTheme());
        settings.sync();
        QCOMPARE(settings.value(QStringLiteral("ui/theme")).toString(), QStringLiteral("dark"));

        // A palette set without an application would be the one the
        // application starts with.
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QVERIFY(app.palette().color(QPalette::Window) != QColor("#111317"));
        QVERIFY(isDarkTheme());
    }
};

QTEST_APPLESS_MAIN(ThemeWithoutApplicationTest)
#include "test_theme_without_application.moc"
