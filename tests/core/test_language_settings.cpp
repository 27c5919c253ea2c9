// The interface language kept in the settings. The settings live in a
// temporary folder, never in the user's own.
#include "core/language_settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovrin::desktop;

namespace {

QSettings applicationSettings() {
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
}

const QString kKey = QStringLiteral("ui/language");

} // namespace

class LanguageSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(settingsDir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
        QVERIFY(applicationSettings().fileName().startsWith(settingsDir_.path()));
    }

    void init() { applicationSettings().clear(); }

    void savedLanguageReadsOnlyKnownLanguages_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QVariant() << "zh_CN";
        QTest::newRow("english") << QVariant(QStringLiteral("en")) << "en";
        QTest::newRow("traditional") << QVariant(QStringLiteral("zh_TW")) << "zh_TW";
        QTest::newRow("simplified") << QVariant(QStringLiteral("zh_CN")) << "zh_CN";
        QTest::newRow("unknown") << QVariant(QStringLiteral("fr")) << "zh_CN";
        QTest::newRow("not a text") << QVariant(QStringList{"en", "zh_TW"}) << "zh_CN";
    }
    void savedLanguageReadsOnlyKnownLanguages() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        if (stored.isValid()) {
            applicationSettings().setValue(kKey, stored);
        }
        QCOMPARE(savedLanguage(), expected);
    }

    void saveLanguageRefusesUnknownLanguages() {
        QVERIFY(!saveLanguage(QStringLiteral("fr")));
        QVERIFY(!saveLanguage(QString()));
        QVERIFY(!applicationSettings().contains(kKey));

        QVERIFY(saveLanguage(QStringLiteral("en")));
        QVERIFY(!saveLanguage(QStringLiteral("de")));
        QCOMPARE(applicationSettings().value(kKey).toString(), QStringLiteral("en"));
    }

    void savedLanguageRoundTrips_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh_TW") << "zh_TW";
        QTest::newRow("zh_CN") << "zh_CN";
    }
    void savedLanguageRoundTrips() {
        QFETCH(QString, language);
        QVERIFY(saveLanguage(language));
        QCOMPARE(savedLanguage(), language);
    }

    void displayNames_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("en") << "en" << "English";
        QTest::newRow("zh_TW") << "zh_TW" << "繁體中文";
        QTest::newRow("zh_CN") << "zh_CN" << "简体中文";
        QTest::newRow("de") << "de" << "简体中文";
        QTest::newRow("empty") << "" << "简体中文";
    }
    void displayNames() {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QCOMPARE(languageDisplayName(language), name);
    }
};

QTEST_GUILESS_MAIN(LanguageSettingsTest)
#include "test_language_settings.moc"
