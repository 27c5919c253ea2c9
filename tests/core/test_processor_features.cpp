// The level limit that lets the narrower copies of the vector code run on a
// wider processor: read from its setting, and never more than the processor has.
#include "core/processor_features.h"

#include <QtTest>

using namespace tovrin;

Q_DECLARE_METATYPE(tovrin::ProcessorLevel)

class ProcessorFeaturesTest : public QObject {
    Q_OBJECT

private slots:
    void limitOfTheSetting_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<ProcessorLevel>("limit");
        QTest::newRow("unset: no limit") << QByteArray() << true << ProcessorLevel::avx512;
        QTest::newRow("empty: no limit") << QByteArray("") << false << ProcessorLevel::avx512;
        QTest::newRow("sse2") << QByteArray("sse2") << false << ProcessorLevel::sse2;
        QTest::newRow("sse4.2") << QByteArray("sse4.2") << false << ProcessorLevel::sse42;
        QTest::newRow("avx2") << QByteArray("avx2") << false << ProcessorLevel::avx2;
        QTest::newRow("avx512") << QByteArray("avx512") << false << ProcessorLevel::avx512;
        QTest::newRow("misspelt: the baseline") << QByteArray("AVX2") << false << ProcessorLevel::sse2;
        QTest::newRow("unknown: the baseline") << QByteArray("avx10") << false << ProcessorLevel::sse2;
    }
    void limitOfTheSetting() {
        QFETCH(QByteArray, setting);
        QFETCH(bool, unset);
        QFETCH(ProcessorLevel, limit);
        QCOMPARE(processorLevelLimitOf(unset ? nullptr : setting.constData()), limit);
    }

    // Under the test command's every level: each feature is used exactly
    // where the processor has it and the limit allows it.
    void featuresWithinTheLimitAndTheProcessor() {
        const ProcessorLevel limit = processorLevelLimitOf(qgetenv("TOVRIN_MAX_PROCESSOR_LEVEL").constData());
        QCOMPARE(processorLevelLimit(), limit);
        QCOMPARE(processorHasCarrylessMultiply(), limit >= ProcessorLevel::sse42 && __builtin_cpu_supports("pclmul") &&
                                                      __builtin_cpu_supports("sse4.1"));
        QCOMPARE(processorHasAvx2(), limit >= ProcessorLevel::avx2 && __builtin_cpu_supports("avx2"));
        QCOMPARE(processorHasFusedMultiplyAdd(), limit >= ProcessorLevel::avx2 && __builtin_cpu_supports("fma"));
        QCOMPARE(processorHasAvx512(), limit >= ProcessorLevel::avx512 && __builtin_cpu_supports("avx512f") &&
                                           __builtin_cpu_supports("avx512bw"));
        QVERIFY(processorLevelInUse() <= limit);
    }
};

QTEST_APPLESS_MAIN(ProcessorFeaturesTest)
#include "test_processor_features.moc"
