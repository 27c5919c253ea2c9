// Channel names and quantities as the controller keeps them in the settings
// store, and the nameplate, label and quantity a bridge sensor's TEDS gives
// its channel.
#include "controller_rig.h"
#include "desktop/controller/settings_keys.h"
#include "desktop/controller/teds_nameplate.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::RecordingWriter;
using tovrin::desktop::applicationSettings;
using tovrin::desktop::channelSettingsKey;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;
using tovrin::desktop::kChannelNamesGroup;
using tovrin::desktop::kChannelQuantitiesGroup;

namespace {

// Returns null for an unknown id. The pointer leads into the controller's list, so the tests fetch
// it afresh after a change instead of keeping it.
const ChannelDescriptor* channelOf(const Controller& c, const std::string& id) {
    for (const ChannelDescriptor& channel : c.channels()) {
        if (channel.id == id) {
            return &channel;
        }
    }
    return nullptr;
}

// Takes the first argument of each signal as text. Comparing the whole list checks number, order
// and wording of the messages at once.
QStringList texts(const QSignalSpy& spy) {
    QStringList found;
    for (const QList<QVariant>& arguments : spy) {
        found.append(arguments.front().toString());
    }
    return found;
}

// A bridge-template read of a force sensor.
tovrin::vmt620::TedsReadResult tedsRead() {
    // A read that can be applied as it stands. The tests alter the fields they are about and rely
    // on the rest staying usable.
    tovrin::vmt620::TedsReadResult read;
    read.received = true;
    read.templateId = 33;
    // With no maker or model text in the record, ids 17 and 42 give the label "Vishay #42" that
    // later tests expect.
    read.manufacturerId = 17;
    read.modelNumber = 42;
    read.serialNumber = 123456;
    tovrin::vmt620::TedsRecord record;
    record.unitCode = 4;
    // Deliberately not a round value: applyTedsNameplate expects 2.0 in the bridge settings, so
    // the rounding is seen there as well.
    record.fullScale = 2.00049;
    record.sensitivityMvPerV = 2.0;
    record.valid = true;
    // The record is optional in the read. unusableReadsApplyNothing resets it to get a read
    // without one.
    read.record = record;
    return read;
}

} // namespace

// Most tests build their own private home and rig, so stored names and quantities do not pass from
// one to the next. The label and range tests call free functions and need neither.
class ControllerChannelsTest : public QObject {
    Q_OBJECT

private slots:
    void renameChannel_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("message");

        const QString a = QString::fromStdString(kBridgeA);
        const QString refused = QStringLiteral("通道名称需为1～64个可显示字符，不能包含换行");
        // Each of the 64 characters takes three bytes in UTF-8, 192 in all, so acceptance shows
        // that the limit counts characters and not bytes.
        const QString sixtyFour(64, QChar(0x529B));
        QTest::newRow("64 Chinese characters") << a << sixtyFour << false << true << sixtyFour
                                               << QString("通道名称已保存：" + sixtyFour);
        // One character over the limit. The name is refused whole, not cut to 64.
        QTest::newRow("65 Chinese characters")
            << a << QString(65, QChar(0x529B)) << false << false << "A" << refused;
        // Trimming comes before saving, so the shown name and the message both carry the trimmed
        // text.
        QTest::newRow("blanks are trimmed")
            << a << QString("  左梁 \t") << false << true << "左梁" << "通道名称已保存：左梁";
        // Nothing is left after trimming, which falls below the minimum of one character.
        QTest::newRow("only blanks") << a << QString("   ") << false << false << "A" << refused;
        // The line feed stands between two characters, where trimming cannot remove it.
        QTest::newRow("embedded line feed") << a << QString("左\n梁") << false << false << "A" << refused;
        // The four bytes form one code point, which QString holds as a surrogate pair. The name is
        // short enough, so its length is not the reason for the refusal.
        QTest::newRow("outside the BMP") << a << QString::fromUtf8("梁\xF0\x9F\x98\x80") << false << false
                                         << "A" << refused;
        // The shown name is read from bridge A in all rows. Here it proves that a wrong id does
        // not rename another channel.
        QTest::newRow("unknown id") << QString("dev/none") << QString("左梁") << false << false << "A"
                                    << "请选择要修改名称的通道";
        // The name itself would be accepted; the recording state alone causes the refusal, with a
        // message of its own.
        QTest::newRow("while recording") << a << QString("左梁") << true << false << "A"
                                         << "请先停止记录并等待保存完成，再修改通道名称";
    }
    void renameChannel() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, recording);
        QFETCH(bool, accepted);
        QFETCH(QString, shownName);
        QFETCH(QString, message);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        if (recording) {
            // The probe sets the state directly, so the row needs neither a running preview nor a
            // file.
            ControllerProbe::setRecordingState(c, RecordingWriter::State::Recording);
        }
        // The spies start after the setup, so they count only what renameChannel itself emits.
        QSignalSpy messages(&c, &Controller::message);
        QSignalSpy changed(&c, &Controller::channelsChanged);

        QCOMPARE(c.renameChannel(id.toStdString(), name), accepted);
        // Success and refusal both give exactly one message, while channelsChanged is emitted on
        // success alone.
        QCOMPARE(texts(messages), QStringList{message});
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QCOMPARE(QString::fromStdString(channelOf(c, kBridgeA)->name), shownName);
        // A refused name must not reach the settings either, or it would come back at the next
        // start.
        QCOMPARE(applicationSettings().contains(channelSettingsKey(kChannelNamesGroup, kBridgeA)), accepted);
    }

    void renameIsAllowedWhilePreviewing() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        // Counterpart to the "while recording" row: a running preview does not block renaming.
        QVERIFY(rig.startPreview());
        QVERIFY(c.renameChannel(kBridgeB, "右梁"));
        QCOMPARE(channelOf(c, kBridgeB)->name, std::string("右梁"));
        rig.stopPreview();
    }

    void storedNamesComeBackAndAnEmptyOneKeepsTheEngineName() {
        PrivateHome home;
        {
            // The block destroys the settings object, and so saves its values, before the rig
            // builds the controller that reads them.
            auto settings = applicationSettings();
            // The key exists but its text is empty. It must count as no name, leaving "A", and not
            // blank the channel's name.
            settings.setValue(channelSettingsKey(kChannelNamesGroup, kBridgeA), QString());
            settings.setValue(channelSettingsKey(kChannelNamesGroup, kBridgeB), QString("右梁"));
        }
        ControllerRig rig;
        QCOMPARE(channelOf(*rig.controller, kBridgeA)->name, std::string("A"));
        QCOMPARE(channelOf(*rig.controller, kBridgeB)->name, std::string("右梁"));
    }

    void quantitiesAreStoredAndCleared() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        const QString key = channelSettingsKey(kChannelQuantitiesGroup, kBridgeA);

        // The "custom" category takes its label from the third argument, here a valid one.
        QVERIFY(c.setChannelQuantity(kBridgeA, "custom", "拉杆力", true));
        QCOMPARE(channelOf(c, kBridgeA)->physicalQuantity->label, std::string("拉杆力"));
        QCOMPARE(applicationSettings().value(key).toMap().value("category").toString(), QString("custom"));

        // An empty category clears the quantity: the key is removed instead of being stored with
        // empty values, and the channel's optional is reset.
        QVERIFY(c.setChannelQuantity(kBridgeA, "", "", true));
        QVERIFY(!applicationSettings().contains(key));
        QVERIFY(!channelOf(c, kBridgeA)->physicalQuantity);
        QVERIFY(messages.isEmpty());

        // A custom quantity without a label is refused. The single message in the list also
        // confirms that the two calls before it were silent.
        QVERIFY(!c.setChannelQuantity(kBridgeA, "custom", "", true));
        QCOMPARE(texts(messages), QStringList{"物理量名称需为1～64个可显示字符，不能包含换行"});
    }

    void quantityOfACalculatedChannelIsRefusedSilently() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        tovrin::MathChannelDefinition sum;
        sum.id = sum.name = "math/sum";
        // The expression's x and y stand for inputX and inputY, so the channel depends on both
        // bridges.
        sum.inputX = kBridgeA;
        sum.inputY = kBridgeB;
        sum.expression = "x + y";
        sum.enabled = true;
        QVERIFY(c.applyMathChannels({sum}));
        // Makes sure the channel exists, so that the refusal below cannot come from an unknown id.
        QVERIFY(channelOf(c, "math/sum") != nullptr);
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(!c.setChannelQuantity("math/sum", "force", "", true));
        QVERIFY(messages.isEmpty());
    }

    void tedsLabels_data() {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("manufacturerId");
        QTest::addColumn<QString>("label");
        QTest::newRow("both texts") << "HBM" << "U2B" << 17 << "HBM · U2B";
        QTest::newRow("manufacturer only") << "HBM" << "" << 17 << "HBM";
        QTest::newRow("model only") << "" << "U2B" << 17 << "U2B";
        // Without texts the label is built from the name found for id 17 and the model number 42
        // that tedsRead sets.
        QTest::newRow("neither: table name") << "" << "" << 17 << "Vishay #42";
        // The model number is still 42 here, but without a known maker it gives no label by
        // itself.
        QTest::newRow("neither, unknown maker") << "" << "" << 9999 << "";
    }
    void tedsLabels() {
        QFETCH(QString, manufacturer);
        QFETCH(QString, model);
        QFETCH(int, manufacturerId);
        QFETCH(QString, label);
        auto read = tedsRead();
        read.manufacturerId = static_cast<std::uint16_t>(manufacturerId);
        read.record->manufacturerText = manufacturer.toStdString();
        read.record->modelText = model.toStdString();
        const std::optional<std::string> found = tovrin::desktop::tedsSensorLabel(read, *read.record);
        QCOMPARE(QString::fromStdString(found.value_or("")), label);
        // Together with the line above this requires an empty optional when there is no label; an
        // optional holding empty text would fail.
        QCOMPARE(found.has_value(), !label.isEmpty());
    }

    void tedsRanges_data() {
        QTest::addColumn<double>("fullScale");
        QTest::addColumn<double>("range");
        // Three decimals turn 2.00049 into 2.000, as the remaining 0.00049 is less than half a
        // step.
        QTest::newRow("rounded to 3 decimals") << 2.00049 << 2.0;
        // 1.0005 lies midway between 1.000 and 1.001 and goes to the larger one.
        QTest::newRow("half away from zero") << 1.0005 << 1.001;
        // Rounding to three decimals would change this value by as much as itself, so small ranges
        // pass through unrounded.
        QTest::newRow("below 0.001 kept") << 0.0005 << 0.0005;
    }
    void tedsRanges() {
        QFETCH(double, fullScale);
        QFETCH(double, range);
        // QCOMPARE allows a tiny relative difference between doubles, so binary remainders of the
        // rounding do not matter.
        QCOMPARE(tovrin::desktop::tedsNameplateRange(fullScale), range);
    }

    void applyTedsNameplate_data() {
        QTest::addColumn<int>("unitCode");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("category");
        QTest::newRow("category from the unit") << 4 << "" << true << "force";
        // Code 4 alone gives "force", as the row above shows, so the TYPE text takes precedence
        // when it names a category.
        QTest::newRow("category from TYPE") << 4 << "pressure" << true << "pressure";
        // "load cell" is not itself a category name, and the nameplate is still applied, with
        // "force" as the result.
        QTest::newRow("TYPE outside the catalogue") << 47 << "load cell" << true << "force";
        QTest::newRow("volts") << 41 << "" << true << "voltage";
        // 51 is the first code past the limit. The whole read is refused, so no category is
        // stored.
        QTest::newRow("unit above 50 refused") << 51 << "" << false << "";
    }
    void applyTedsNameplate() {
        QFETCH(int, unitCode);
        QFETCH(QString, type);
        QFETCH(bool, applied);
        QFETCH(QString, category);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        auto read = tedsRead();
        read.record->unitCode = static_cast<std::uint8_t>(unitCode);
        read.record->typeText = type.toStdString();

        QCOMPARE(c.applyTedsNameplate(kBridgeA, read), applied);
        // Taken from the engine, not from the controller's list, to show that the nameplate
        // reached the engine too.
        const ChannelDescriptor engineChannel = [&] {
            for (const ChannelDescriptor& channel : ControllerProbe::engine(c).channels()) {
                if (channel.id == kBridgeA) {
                    return channel;
                }
            }
            // If the bridge were missing, this blank descriptor would fail the name check below,
            // which returns before bridgeSettings is dereferenced.
            return ChannelDescriptor{};
        }();
        const QVariantMap stored =
            applicationSettings().value(channelSettingsKey(kChannelQuantitiesGroup, kBridgeA)).toMap();
        // After a refusal the key is absent, the map is empty and the category reads as empty
        // text, so this line covers both outcomes.
        QCOMPARE(stored.value("category").toString(), category);
        if (!category.isEmpty()) {
            // The fallback is true, so a missing entry fails the check; false must really have
            // been stored.
            QCOMPARE(stored.value("useDefaultUnit", true).toBool(), false);
        }
        if (applied) {
            QCOMPARE(engineChannel.sensor.name, std::string("Vishay #42"));
            QCOMPARE(engineChannel.sensor.serial, std::string("123456"));
            QCOMPARE(engineChannel.sensor.bridgeSettings->range, 2.0);
            // The unit code arrives unchanged, even in the row where the TYPE text decided the
            // category.
            QCOMPARE(int(engineChannel.sensor.bridgeSettings->unitCode), unitCode);
        }
    }

    void unusableReadsApplyNothing_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("no response") << 0;
        QTest::newRow("error code") << 1;
        QTest::newRow("no record") << 2;
    }
    void unusableReadsApplyNothing() {
        QFETCH(int, fault);
        PrivateHome home;
        ControllerRig rig;
        auto read = tedsRead();
        // One fault per row on an otherwise usable read, so each fault must be enough by itself to
        // refuse it.
        if (fault == 0) {
            read.received = false;
        } else if (fault == 1) {
            read.status = 3;
        } else {
            read.record.reset();
        }
        QVERIFY(!rig.controller->applyTedsNameplate(kBridgeA, read));
        // Refusing has to come before anything is stored, or a bad read would leave a quantity
        // behind.
        QVERIFY(!applicationSettings().contains(channelSettingsKey(kChannelQuantitiesGroup, kBridgeA)));
    }

    void selectionFollowsKnownChannelsOnly() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QSignalSpy selection(&c, &Controller::selectionChanged);
        c.selectChannel("dev/none");
        QCOMPARE(selection.count(), 0);
        c.selectChannel(kBridgeB);
        c.selectChannel(kBridgeB);
        // Selecting the channel that is already selected signals again, hence 2 and not 1.
        // Listeners must cope with a repeated signal.
        QCOMPARE(selection.count(), 2);
        QCOMPARE(c.selectedChannel()->id, kBridgeB);
    }
};

QTEST_MAIN(ControllerChannelsTest)
#include "test_controller_channels.moc"
