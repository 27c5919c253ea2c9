// Settings keys depend on the channel ids only, hashed with SHA-256, so they
// must match the published test vectors exactly and ignore connection order.
#include "core/channel_descriptor.h"
#include "desktop/controller/processing_settings.h"
#include "desktop/controller/settings_keys.h"
#include "private_storage.h"

#include <QtTest>

#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// The descriptor gets only an id and the two flags; each other field keeps its default. The
// expected digests in this file can therefore depend on nothing but these three values and the
// order of the list.
ChannelDescriptor channel(const char* id, bool calculated = false, bool deviceCalculated = false) {
    ChannelDescriptor descriptor;
    descriptor.id = id;
    descriptor.calculated = calculated;
    descriptor.deviceCalculated = deviceCalculated;
    return descriptor;
}

} // namespace

// QtTest stores column values in QVariant, which needs the vector type registered before addColumn
// and QFETCH name it. The macro specialises a template and has to stand at global scope, hence the
// fully qualified type.
Q_DECLARE_METATYPE(std::vector<tovrin::ChannelDescriptor>)

class SettingsKeysTest : public QObject {
    Q_OBJECT

    testsupport::PrivateStorage storage_;

private slots:
    // QtTest runs this slot before the others and skips them when it fails, so no settings are
    // opened if the private storage could not be set up.
    void initTestCase() { QVERIFY(storage_.isValid()); }

    // The path check matters most: the settings file has to lie under storage_.path(), otherwise a
    // run would read or change the settings of the person running it.
    void applicationSettingsArePrivateToTheTest() {
        const QSettings settings = applicationSettings();
        QCOMPARE(settings.organizationName(), QStringLiteral("TOVRIN"));
        QCOMPARE(settings.applicationName(), QStringLiteral("TovrinMeasurement"));
        QVERIFY(settings.fileName().startsWith(storage_.path()));
    }

    // A key is the group name, a slash and the digest as 64 lowercase hex digits. An empty id is
    // allowed and hashes zero bytes, which gives the e3b0c442... digest.
    void channelKeysHashTheIdBytes_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("names abc") << "channelNames" << QByteArray("abc")
                                   << "channelNames/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("quantities empty id")
            << "channelQuantities" << QByteArray()
            << "channelQuantities/e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        // The id is hashed as 7 bytes, three for each Chinese character and one for the digit. The
        // row needs the compiler to store narrow literals as UTF-8; another encoding would give a
        // different digest.
        QTest::newRow("direct voltage, Chinese id as UTF-8")
            << "directVoltageSensors" << QByteArray("通道1")
            << "directVoltageSensors/db33e239fc908fddb13c497c61680741ed2cd23bdfd9a84800d6ca25e8ef943a";
    }
    void channelKeysHashTheIdBytes() {
        QFETCH(QString, group);
        QFETCH(QByteArray, id);
        QFETCH(QString, key);
        QCOMPARE(channelSettingsKey(group, id.toStdString()), key);
    }

    // Each row holds one channel list and two keys. The current key sorts the ids before hashing,
    // while the legacy key takes them in list order. For the list b, a the current key equals that
    // of a, b and the legacy key differs, so settings stored under the old key need their own
    // lookup.
    void processingKeyHashesTheSortedPhysicalIds_data() {
        QTest::addColumn<std::vector<ChannelDescriptor>>("channels");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("legacyKey");
        const QString sortedAb = "mathChannels/911169ddaaf146aff539f58c26c489af3b892dff0fe283c1c264c65ae5aa59a2";
        const QString unsortedBa = "mathChannels/aea8a04c2f293417e499bf5de2def8ebb1ed40264d128a67180ea56fbe4600ff";
        QTest::newRow("sorted order") << std::vector{channel("a"), channel("b")} << sortedAb << sortedAb;
        QTest::newRow("permuted order") << std::vector{channel("b"), channel("a")} << sortedAb << unsortedBa;
        // The calculated channel sits between the physical ones, yet both keys equal those of the
        // plain b, a row. It is dropped from the sorted and the legacy key alike.
        QTest::newRow("formula channels left out")
            << std::vector{channel("b"), channel("math/sum", true), channel("a")} << sortedAb << unsortedBa;
        // An empty list is no error: both functions hash zero bytes and agree, with the same
        // digest as the empty channel id above.
        QTest::newRow("no channels")
            << std::vector<ChannelDescriptor>{}
            << "mathChannels/e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
            << "mathChannels/e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        // Only the calculated flag counts: the instrument's "/voltage"
        // companions carry it too, so keys stored by earlier versions match.
        QTest::newRow("two instruments, second connected first")
            << std::vector{channel("dev2/ch1"), channel("dev1/ch1"), channel("dev1/ch1/voltage", true, true)}
            << "mathChannels/4262b0bb07888d7cc7c156f74dc90bcdf88604c35b0811665f543f58b4be67bb"
            << "mathChannels/95a6aaa9bac693fdb9eb9cdcf3d17b61e315c6cc6399fcc67e89606926876962";
    }
    void processingKeyHashesTheSortedPhysicalIds() {
        QFETCH(std::vector<ChannelDescriptor>, channels);
        QFETCH(QString, key);
        QFETCH(QString, legacyKey);
        QCOMPARE(mathChannelsSettingsKey(channels), key);
        QCOMPARE(legacyMathChannelsSettingsKey(channels), legacyKey);
    }
};

// No window is needed, so the main function creates only a QCoreApplication and the test runs
// without a display.
QTEST_GUILESS_MAIN(SettingsKeysTest)
#include "test_settings_keys.moc"
