// Display texts of a channel's input mode, bridge type and input range.
#include "core/channel_texts.h"
#include "core/language.h"

#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

class ChannelTextsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { installLanguage(qApp, QStringLiteral("zh_CN")); }

    void inputModes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("voltage") << "zh_CN" << 0 << "电压";
        QTest::newRow("iepe") << "zh_CN" << 1 << "IEPE";
        QTest::newRow("potentiometer") << "zh_CN" << 5 << "电位计";
        QTest::newRow("ttl") << "zh_CN" << 8 << "TTL";
        QTest::newRow("unknown value") << "zh_CN" << 9 << "";
        QTest::newRow("charge en") << "en" << 2 << "Charge";
        QTest::newRow("bridge en") << "en" << 3 << "Bridge";
        QTest::newRow("temperature zh_TW") << "zh_TW" << 7 << "溫度";
        QTest::newRow("iepe en") << "en" << 1 << "IEPE";
    }
    void inputModes() {
        QFETCH(QString, language);
        QFETCH(int, type);
        QFETCH(QString, expected);
        installLanguage(qApp, language);
        QCOMPARE(inputModeLabel(static_cast<MeasurementType>(type)), expected);
    }

    void bridgeTypes_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<uint>("bridgeType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << "zh_CN" << 0u << "桥路";
        QTest::newRow("half") << "zh_CN" << 1u << "桥路 · 1/2桥";
        QTest::newRow("quarter") << "zh_CN" << 2u << "桥路 · 1/4桥";
        QTest::newRow("unknown") << "zh_CN" << 7u << "桥路 · ";
        QTest::newRow("quarter en") << "en" << 2u << "Bridge · Quarter bridge";
    }
    void bridgeTypes() {
        QFETCH(QString, language);
        QFETCH(uint, bridgeType);
        QFETCH(QString, expected);
        installLanguage(qApp, language);
        QCOMPARE(bridgeTypeLabel(bridgeType), expected);
    }

    void rangesUseSixSignificantDigits() {
        QCOMPARE(bridgeRangeLabel(2.0), QStringLiteral("±2 mV/V"));
        QCOMPARE(bridgeRangeLabel(0.0001234567), QStringLiteral("±0.000123457 mV/V"));
        QCOMPARE(voltageRangeLabel(10.0), QStringLiteral("±10 V"));
        QCOMPARE(voltageRangeLabel(0.3125), QStringLiteral("±0.3125 V"));
        QCOMPARE(voltageRangeLabel(1234567.0), QStringLiteral("±1.23457e+06 V"));
    }
};

QTEST_GUILESS_MAIN(ChannelTextsTest)
#include "test_channel_texts.moc"
