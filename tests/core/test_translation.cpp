// Language installation, the catalogue translator's lookup rules, and the
// translation of run-time texts and core labels.
#include "core/catalog_translator.h"
#include "core/language.h"
#include "core/runtime_text.h"
#include "core/translation.h"

#include <QJsonObject>
#include <QtTest>

using namespace tovrin::desktop;

// The language is state of the whole process: each test installs the one its row names and then
// asks the translation functions, which take no language argument. Order therefore matters in
// every test here, install first and translate after.
class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row as well as after each plain test, so a row that leaves
    // English installed cannot colour the next one.
    void cleanup() { installLanguage(qApp, QStringLiteral("zh_CN")); }

    void installedLanguageIsNormalised_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("installed");
        QTest::newRow("english") << "en" << "en";
        QTest::newRow("traditional") << "zh_TW" << "zh_TW";
        QTest::newRow("simplified") << "zh_CN" << "zh_CN";
        // Codes are matched exactly. "fr", an empty code and "EN" all end as zh_CN, so a caller
        // has to pass "en" in lower case to get English.
        QTest::newRow("unknown") << "fr" << "zh_CN";
        QTest::newRow("empty") << "" << "zh_CN";
        QTest::newRow("wrong case") << "EN" << "zh_CN";
    }
    void installedLanguageIsNormalised() {
        QFETCH(QString, requested);
        QFETCH(QString, installed);
        installLanguage(qApp, requested);
        QCOMPARE(currentLanguage(), installed);
    }

    void catalogueAnswersPerLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // Simplified Chinese: only the framework's English texts change.
        QTest::newRow("zh_CN framework button") << "zh_CN" << "OK" << "确定";
        // The Chinese text has no letter O to underline, so the shortcut follows it in brackets.
        // Dropping it would lose the keyboard access of the button.
        QTest::newRow("zh_CN mnemonic") << "zh_CN" << "&OK" << "确定(&O)";
        QTest::newRow("zh_CN edit action") << "zh_CN" << "Select All" << "全选";
        QTest::newRow("zh_CN own text") << "zh_CN" << "激励预热" << "激励预热";
        QTest::newRow("en own text") << "en" << "激励预热" << "Excitation Preheat";
        QTest::newRow("en core label") << "en" << "力 1" << "Force 1";
        QTest::newRow("en framework text") << "en" << "Cancel" << "Cancel";
        QTest::newRow("zh_TW own text") << "zh_TW" << "激励预热" << "激勵預熱";
        QTest::newRow("zh_TW framework text") << "zh_TW" << "OK" << "確定";
        QTest::newRow("en unknown text") << "en" << "没有这条" << "没有这条";
        // Both scripts write this label alike, so the row tells by what it does not show: an
        // English translator left over from the install before it would answer "Force 1".
        QTest::newRow("replaced translator") << "zh_TW" << "力 1" << "力 1";
    }
    void catalogueAnswersPerLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // Install another language first: the new translator must replace it.
        installLanguage(qApp, QStringLiteral("en"));
        installLanguage(qApp, language);
        // The UTF-8 bytes are a temporary that lasts to the end of the statement, long enough for
        // the lookup. The same text goes through both functions, which must agree.
        QCOMPARE(tr(source.toUtf8().constData()), expected);
        QCOMPARE(QString::fromStdString(trStdString(source.toUtf8().constData())), expected);
    }

    // Entries a real catalogue should never hold, to show the lookup rules.
    void lookupRulesOnIncompleteEntries_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected"); // null: the framework shows the source
        // Null and empty mean different things here: a null answer says "no entry", and the
        // framework then falls back on the source.
        QTest::newRow("en member missing") << "en" << "只有繁体" << QString();
        QTest::newRow("zh_TW member present") << "zh_TW" << "只有繁体" << "只有繁體";
        QTest::newRow("value not an object") << "en" << "不是对象" << QString();
        QTest::newRow("empty object") << "zh_TW" << "空对象" << QString();
        QTest::newRow("member not text") << "en" << "数字成员" << QString();
        // With the same entry, English gets null but Simplified Chinese gets the source back as a
        // real answer, since the source texts are already written in that script.
        QTest::newRow("zh_CN without override") << "zh_CN" << "只有繁体" << "只有繁体";
        QTest::newRow("zh_CN override") << "zh_CN" << "Apply" << "应用";
        QTest::newRow("missing key") << "en" << "没有这条" << QString();
    }
    void lookupRulesOnIncompleteEntries() {
        QFETCH(QString, language);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QJsonObject catalog;
        catalog.insert(QStringLiteral("只有繁体"), QJsonObject{{QStringLiteral("zh_TW"), QStringLiteral("只有繁體")}});
        catalog.insert(QStringLiteral("不是对象"), QStringLiteral("Not an object"));
        catalog.insert(QStringLiteral("空对象"), QJsonObject{});
        // A number is not turned into the text "5"; the entry counts as missing.
        catalog.insert(QStringLiteral("数字成员"), QJsonObject{{QStringLiteral("en"), 5}});
        catalog.insert(QStringLiteral("Apply"),
                       QJsonObject{{QStringLiteral("en"), QStringLiteral("Apply")},
                                   {QStringLiteral("zh_CN"), QStringLiteral("应用")}});
        // The translator is built from the catalogue alone, so the language can reach it only
        // through this call, which has to come first.
        installLanguage(nullptr, language);
        CatalogTranslator translator(catalog, nullptr);
        const QString answer = translator.translate("Tovrin", source.toUtf8().constData());
        // QString compares null and empty as equal, so the next check alone would let an empty
        // answer pass for a missing one.
        QCOMPARE(answer.isNull(), expected.isNull());
        QCOMPARE(answer, expected);

        // Through the framework a null answer shows the source text.
        QCoreApplication::installTranslator(&translator);
        // The framework asks the translator installed last before older ones, so this catalogue is
        // reached ahead of any that an earlier test installed.
        QCOMPARE(QCoreApplication::translate("Tovrin", source.toUtf8().constData()),
                 expected.isNull() ? source : expected);
        // The translator lives on this function's stack and its catalogue is artificial, so it is
        // taken out before the next row runs.
        QCoreApplication::removeTranslator(&translator);
    }

    void runtimeTextsKeepTheirValues_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("catalogue text itself") << "en" << "激励预热" << "Excitation Preheat";
        // The three values 123, 2.0 and 50 are cut out of the Chinese sentence and set unchanged
        // into the English one; the full-width punctuation belongs to the fixed text and changes
        // with it.
        QTest::newRow("filled in")
            << "en" << "检测到 TEDS 传感器接入（SN 123，灵敏度 2.0 mV/V，量程 50 kg），已自动读取并应用。"
            << "TEDS sensor connected (SN 123, sensitivity 2.0 mV/V, range 50 kg); automatically read and applied.";
        // The first value is both lines and the second is 3. The value stays Chinese, because only
        // the fixed text around values is translated.
        QTest::newRow("line breaks inside a value")
            << "en" << "采集中 第一行\n第二行 / 3" << "Acquiring 第一行\n第二行 / 3";
        // The closing line break belongs to the last value, "2\n", and must survive; a pattern
        // whose end also matches before a final line break would drop it.
        QTest::newRow("value ending in a line break")
            << "en" << "采集中 1 / 2\n" << "Acquiring 1 / 2\n";
        // A value may be empty: both spaces around it stay.
        QTest::newRow("empty value") << "en" << "采集中  / 2" << "Acquiring  / 2";
        // "%1 秒" would also match; the longer, more specific text wins.
        QTest::newRow("longest key first") << "en" << "倒计时 5 秒" << "Countdown 5 s";
        QTest::newRow("shorter key when only it matches") << "en" << "12.5 秒" << "12.5 s";
        QTest::newRow("traditional") << "zh_TW" << "倒计时 5 秒" << "倒計時 5 秒";
        QTest::newRow("nothing matches") << "en" << "用户写的文字" << "用户写的文字";
        QTest::newRow("simplified stays") << "zh_CN" << "倒计时 5 秒" << "倒计时 5 秒";
    }
    void runtimeTextsKeepTheirValues() {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        installLanguage(qApp, language);
        QCOMPARE(translateRuntimeText(text), expected);
    }

    void coreLabels_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("core label") << "en" << "力 1" << "Force 1";
        QTest::newRow("filtered core label") << "en" << "力 1 · 低通" << "Force 1 · Low-pass";
        // The suffix is translated only together with a known label before it. A name the user
        // typed stays whole, suffix included.
        QTest::newRow("user name filtered") << "en" << "左梁 · 低通" << "左梁 · 低通";
        // The run-time lookup turns this same text into "Excitation Preheat". Core labels are a
        // narrower set, so a user's channel name that happens to match a catalogue text is left
        // alone.
        QTest::newRow("user name equal to a catalogue text") << "en" << "激励预热" << "激励预热";
        QTest::newRow("device name") << "zh_TW" << "测力传感器（模拟）" << "測力感測器（模擬）";
        QTest::newRow("suffix alone") << "en" << " · 低通" << " · 低通";
        QTest::newRow("simplified") << "zh_CN" << "力 1 · 低通" << "力 1 · 低通";
    }
    void coreLabels() {
        QFETCH(QString, language);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        installLanguage(qApp, language);
        QCOMPARE(translateCoreLabel(label.toStdString()), expected);
    }

    // Every fixed label of the sources and the scale methods is translated,
    // alone and as a filtered channel's name.
    void everyCoreLabelIsTranslated() {
        installLanguage(qApp, QStringLiteral("en"));
        // Kept by hand: a fixed label added to the sources has to be added here too, or it goes
        // unchecked.
        const QStringList labels = {
            "拉压力", "加速度 X", "加速度 Y", "加速度 Z", "力 1", "力 2", "力 3", "力 4",
            "VMT620（模拟）", "振动设备（模拟）", "四通道设备（模拟）", "测力传感器（模拟）",
            "三轴加速度传感器（模拟）", "数字运算", "固件电气换算", "桥式输入",
            "桥式输入（原始码）", "固件校准电压", "设备电气标定", "手动配置传感器",
            "未设置传感器参数", "未绑定（显示原始码）", "Butterworth IIR 低通", "软件运算",
            "软件滤波"};
        // One Chinese character left over marks a missing translation. Full-width brackets lie
        // outside this range and would not be caught.
        static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        for (const QString& label : labels) {
            const QString alone = translateCoreLabel(label.toStdString());
            // The message names the label, which a failure inside a loop would not show otherwise.
            QVERIFY2(!alone.contains(han), qPrintable(label + " -> " + alone));
            const QString filtered = translateCoreLabel((label + " · 低通").toStdString());
            QCOMPARE(filtered, alone + " · Low-pass");
        }
    }
};

// The tests hand qApp to installLanguage, so an application object must exist; one without a GUI
// is enough.
QTEST_GUILESS_MAIN(TranslationTest)
#include "test_translation.moc"
