// Which channel a formula's reference means: bound symbols, x and y, ids,
// "device · channel", channel names, pending derived channels and ambiguity.
#include "core/channel_references.h"

#include <QtTest>

#include <stdexcept>

using namespace tovrin;

namespace {

// Sets just the four fields these tests depend on; the rest of the descriptor keeps its defaults.
ChannelDescriptor channel(std::string id, std::string name, std::string deviceName, bool simulated = false) {
    ChannelDescriptor descriptor;
    descriptor.id = std::move(id);
    descriptor.name = std::move(name);
    descriptor.deviceName = std::move(deviceName);
    descriptor.simulated = simulated;
    return descriptor;
}

// Two instruments that both have a channel AI1, one on a Windows port and one
// on a Linux port, and a simulator with a few channels of its own.
std::vector<ChannelDescriptor> availableChannels() {
    // Several entries collide on purpose. sim/a and sim/b agree in both device and name, "dup" is
    // the name of two channels and the id of a third, and sim/alpha shares its name with the
    // unbuilt definition math/a. math/b is the finished channel of the definition Beta, while
    // math/a has no channel here. Changing an id or name shifts the results expected in
    // resolve_data().
    return {
        channel("vmt/1/ai1", "AI1", "VMT620 · A1 · COM3"),
        channel("vmt/1/ai2", "力 1", "VMT620 · A1 · COM3"),
        channel("vmt/2/ai1", "AI1", "VMT620 · B2 · /dev/ttyACM0"),
        channel("vmt/3/ai1", "Load", "VMT620 · C3 · /dev/serial/by-id/usb-Tovrin_VMT620_C3-if00"),
        channel("sim/x", "x", "模拟设备", true),
        channel("sim/a", "通道 1", "模拟设备", true),
        channel("sim/b", "通道 1", "模拟设备", true),
        channel("sim/dup1", "dup", "模拟设备 2", true),
        channel("sim/dup2", "dup", "模拟设备 3", true),
        channel("dup", "other", "模拟设备 4", true),
        channel("sim/alpha", "Alpha", "模拟设备 5", true),
        channel("math/b", "Beta", "数字运算", true),
    };
}

// Mixes bindings that exist with ones that do not: inputX and Force point to available channels,
// while inputY and the second symbol point to ids absent from availableChannels(), which is what
// the "pending" rows need. The name matters too, since the expected error messages begin with it.
MathChannelDefinition definitionUnderTest() {
    MathChannelDefinition definition;
    definition.id = "math/total";
    definition.name = "合力";
    definition.inputX = "vmt/1/ai2";
    definition.inputY = "missing/y";
    definition.inputs = {{"Force", "vmt/1/ai1"}, {"设备 · 力", "missing/id"}};
    return definition;
}

// Alpha is not built yet, Beta is.
std::vector<MathChannelDefinition> allDefinitions() {
    // The order in the returned list matters: the built marks used by the tests are matched by
    // position, so Alpha is index 0, Beta index 1 and the definition under test index 2.
    MathChannelDefinition alpha;
    alpha.id = "math/a";
    alpha.name = "Alpha";
    MathChannelDefinition beta;
    beta.id = "math/b";
    beta.name = "Beta";
    return {alpha, beta, definitionUnderTest()};
}

// Folds the possible results into one string, so that a single column can state the expectation:
// "found" with the id, "pending", "none", or the text of the exception for an ambiguous reference.
QString outcome(std::string_view reference, bool bracketed, bool withDefinitions) {
    const std::vector<MathChannelDefinition> definitions = allDefinitions();
    // One mark per entry of allDefinitions(), in the same order; only Beta counts as built.
    const std::vector<bool> built{false, true, false};
    try {
        const ReferenceResolution resolution =
            resolveChannelReference(reference, bracketed, definitionUnderTest(), availableChannels(),
                                    withDefinitions ? &definitions : nullptr, withDefinitions ? &built : nullptr);
        if (resolution.found) {
            return "found " + QString::fromStdString(resolution.channelId);
        }
        return resolution.pending ? "pending" : "none";
    } catch (const std::invalid_argument& error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, so a new case
// usually needs just a new row. bareXWithoutInputIsAName() stands alone because it needs a changed
// definition.
class ChannelReferencesTest : public QObject {
    Q_OBJECT

private slots:
    void normalize_data() {
        // The columns are byte arrays so that broken UTF-8 reaches the function unaltered; a
        // QString would replace the stray byte.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("normal");
        QTest::newRow("spaced dot") << QByteArray("设备 · 通道") << QByteArray("设备·通道");
        QTest::newRow("bare dot") << QByteArray("设备·通道") << QByteArray("设备·通道");
        QTest::newRow("blank before") << QByteArray("设备 ·通道") << QByteArray("设备·通道");
        QTest::newRow("blank after") << QByteArray("设备· 通道") << QByteArray("设备·通道");
        QTest::newRow("blanks at both ends") << QByteArray(" \t设备 · 通道\r\n ") << QByteArray("设备·通道");
        // At most one blank on each side of the dot is dropped, so two blanks become one and the
        // result still differs from the bare form.
        QTest::newRow("double blanks keep one") << QByteArray("设备  ·  通道") << QByteArray("设备 · 通道");
        QTest::newRow("several parts") << QByteArray("VMT620 · A1 ·AI1") << QByteArray("VMT620·A1·AI1");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("only blanks") << QByteArray("   ") << QByteArray("");
        // 0xC2 is the first of the two bytes of the middle dot (C2 B7). On its own at the end it
        // must not count as a dot, so the blank before it stays as well.
        QTest::newRow("half a dot at the end") << QByteArray("a \xc2") << QByteArray("a \xc2");
    }
    void normalize() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, normal);
        QCOMPARE(QByteArray::fromStdString(normalizeChannelReference(text.toStdString())), normal);
    }

    void shortName_data() {
        QTest::addColumn<QByteArray>("deviceName");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<QByteArray>("shortName");
        QTest::newRow("Windows port") << QByteArray("VMT620 · A1 · COM3") << false << QByteArray("VMT620 · A1");
        QTest::newRow("lower-case port") << QByteArray("VMT620 · com12") << false << QByteArray("VMT620");
        QTest::newRow("macOS port") << QByteArray("/dev/cu.usbmodem1101 · VMT620") << false << QByteArray("VMT620");
        QTest::newRow("Linux ACM port") << QByteArray("VMT620 · /dev/ttyACM0") << false << QByteArray("VMT620");
        QTest::newRow("Linux by-id path") << QByteArray("VMT620 · /dev/serial/by-id/usb-Tovrin_VMT620-if00") << false
                                          << QByteArray("VMT620");
        // COM marks a port only when digits, and nothing else, follow it. This row and the next
        // keep names that merely start alike.
        QTest::newRow("COM without digits") << QByteArray("VMT620 · COM") << false << QByteArray("VMT620 · COM");
        QTest::newRow("COM with letters") << QByteArray("VMT620 · COM3a") << false << QByteArray("VMT620 · COM3a");
        // A port in the middle is taken out and the parts around it are joined again with the
        // spaced dot.
        QTest::newRow("Linux USB serial port") << QByteArray("VMT620 · /dev/ttyUSB0 · SN 42") << false
                                               << QByteArray("VMT620 · SN 42");
        // Not every /dev/tty path is dropped: ttyACM and ttyUSB are, ttyS is not.
        QTest::newRow("other tty kept") << QByteArray("VMT620 · /dev/ttyS0") << false
                                        << QByteArray("VMT620 · /dev/ttyS0");
        // Dropping the port would leave an empty name here, so the full name is kept.
        QTest::newRow("only a port") << QByteArray("COM3") << false << QByteArray("COM3");
        // Parts are separated by a dot with blanks around it. Without them the whole text is one
        // part, which is not a port.
        QTest::newRow("dot without blanks is no separator") << QByteArray("VMT620·COM3") << false
                                                           << QByteArray("VMT620·COM3");
        // The simulated flag wins over the look of the parts: the same COM3 would be dropped from
        // a real instrument's name.
        QTest::newRow("simulated unchanged") << QByteArray("模拟设备 · COM3") << true << QByteArray("模拟设备 · COM3");
    }
    void shortName() {
        QFETCH(QByteArray, deviceName);
        QFETCH(bool, simulated);
        QFETCH(QByteArray, shortName);
        const ChannelDescriptor descriptor = channel("id", "name", deviceName.toStdString(), simulated);
        QCOMPARE(QByteArray::fromStdString(shortDeviceName(descriptor)), shortName);
    }

    void pendingDefinitions_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loose");
        QTest::addColumn<bool>("withMarks");
        QTest::addColumn<bool>("pending");
        QTest::newRow("id of unbuilt") << QByteArray("math/a") << false << true << true;
        QTest::newRow("id of built") << QByteArray("math/b") << false << true << false;
        // Without marks no definition is known to be built, so even Beta counts as pending.
        QTest::newRow("id of built without marks") << QByteArray("math/b") << false << false << true;
        // Exact mode compares ids only; loose mode also accepts names and ignores their case, as
        // the next two rows show.
        QTest::newRow("name in exact mode") << QByteArray("Alpha") << false << true << false;
        QTest::newRow("name in loose mode") << QByteArray("Alpha") << true << true << true;
        QTest::newRow("name without case") << QByteArray("ALPHA") << true << true << true;
        QTest::newRow("name of built") << QByteArray("Beta") << true << true << false;
        QTest::newRow("unknown") << QByteArray("Gamma") << true << true << false;
    }
    void pendingDefinitions() {
        QFETCH(QByteArray, text);
        QFETCH(bool, loose);
        QFETCH(bool, withMarks);
        QFETCH(bool, pending);
        const std::vector<MathChannelDefinition> definitions = allDefinitions();
        const std::vector<bool> built{false, true, false};
        const PendingMatch mode = loose ? PendingMatch::loose : PendingMatch::exact;
        // The marks are left out by passing null while the list stays, which separates "no marks"
        // from "no list".
        QCOMPARE(refersToPendingDefinition(&definitions, withMarks ? &built : nullptr, text.toStdString(), mode),
                 pending);
        // Without a list nothing can be pending. This is checked for every row, including those
        // that expect true above.
        QVERIFY(!refersToPendingDefinition(nullptr, nullptr, text.toStdString(), mode));
    }

    void resolve_data() {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<bool>("bracketed");
        QTest::addColumn<bool>("withDefinitions");
        QTest::addColumn<QString>("result");
        // Symbols bound in the definition's inputs are found with or without brackets and in any
        // case.
        QTest::newRow("bound symbol") << QByteArray("Force") << false << true << "found vmt/1/ai1";
        QTest::newRow("bound symbol without case") << QByteArray("force") << false << true << "found vmt/1/ai1";
        QTest::newRow("bound symbol in brackets") << QByteArray("force") << true << true << "found vmt/1/ai1";
        // The symbol is stored with blanks around its dot, so a match needs the normal form of
        // both. Its channel id is not available, which gives "pending" rather than "none".
        QTest::newRow("bound symbol, normal form") << QByteArray("设备·力") << false << true << "pending";
        // A bare x means the definition's inputX even though a channel is really called x.
        // Brackets, as in the next row, ask for that channel instead.
        QTest::newRow("bare x is inputX") << QByteArray("X") << false << true << "found vmt/1/ai2";
        QTest::newRow("bracketed x is a name") << QByteArray("x") << true << true << "found sim/x";
        QTest::newRow("bare y bound to a missing channel") << QByteArray("y") << false << true << "pending";
        // Brackets bypass inputY, and no channel is named y, so the missing binding that made the
        // bare y pending plays no part.
        QTest::newRow("bracketed y is a name") << QByteArray("y") << true << true << "none";
        QTest::newRow("exact id") << QByteArray("vmt/2/ai1") << true << true << "found vmt/2/ai1";
        // "dup" is also the name of sim/dup1 and sim/dup2. If names were tried before ids, this
        // would end in the ambiguity error.
        QTest::newRow("id wins over repeated names") << QByteArray("dup") << false << true << "found dup";
        QTest::newRow("name on two instruments")
            << QByteArray("AI1") << false << true << "合力：通道名「AI1」在多个设备中重复，请点击通道或用 [设备 · 通道] 指定";
        // The message quotes the reference as typed, "ai1", not the channel's own spelling.
        QTest::newRow("name on two instruments without case")
            << QByteArray("ai1") << false << false << "合力：通道名「ai1」在多个设备中重复，请点击通道或用 [设备 · 通道] 指定";
        QTest::newRow("device with Windows port")
            << QByteArray("VMT620 · A1 · COM3 · AI1") << true << true << "found vmt/1/ai1";
        QTest::newRow("device without Windows port") << QByteArray("VMT620 · A1 · AI1") << true << true
                                                     << "found vmt/1/ai1";
        // Blanks around the dots, case and the port may all differ at once: this has to meet
        // "VMT620 · A1" from the shortened device name plus AI1.
        QTest::newRow("device without case and blanks") << QByteArray("vmt620·a1·ai1") << true << true
                                                        << "found vmt/1/ai1";
        QTest::newRow("device with Linux port")
            << QByteArray("VMT620 · B2 · /dev/ttyACM0 · AI1") << true << true << "found vmt/2/ai1";
        QTest::newRow("device without Linux port") << QByteArray("VMT620 · B2 · AI1") << true << true
                                                   << "found vmt/2/ai1";
        QTest::newRow("device without by-id path") << QByteArray("VMT620 · C3 · Load") << true << true
                                                   << "found vmt/3/ai1";
        // Naming the device cannot tell sim/a from sim/b, so the message differs from the one for
        // a bare name and asks for an exact reference instead.
        QTest::newRow("same device and name twice")
            << QByteArray("模拟设备 · 通道 1") << true << true
            << "合力：通道引用「模拟设备 · 通道 1」匹配多个通道，请点击通道插入精确引用";
        QTest::newRow("Chinese name") << QByteArray("力 1") << true << true << "found vmt/1/ai2";
        // The unbuilt definition Alpha takes precedence over the existing channel sim/alpha.
        // Resolving to the simulator channel would silently use a different source than the
        // derived channel of that name.
        QTest::newRow("name of a derived channel not built") << QByteArray("alpha") << false << true << "pending";
        // With no list the definition is unknown, and the same text falls through to the channel
        // name.
        QTest::newRow("same name without the definition list") << QByteArray("alpha") << false << false
                                                               << "found sim/alpha";
        QTest::newRow("id of a derived channel not built") << QByteArray("math/a") << true << true << "pending";
        QTest::newRow("id of a derived channel, no list") << QByteArray("math/a") << true << false << "none";
        // Beta is marked built, so it is not pending and its finished channel math/b is found by
        // name.
        QTest::newRow("built derived channel") << QByteArray("Beta") << false << true << "found math/b";
        QTest::newRow("unknown") << QByteArray("nothing") << false << true << "none";
    }
    void resolve() {
        QFETCH(QByteArray, reference);
        QFETCH(bool, bracketed);
        QFETCH(bool, withDefinitions);
        QFETCH(QString, result);
        QCOMPARE(outcome(reference.toStdString(), bracketed, withDefinitions), result);
    }

    // A bare x with an empty inputX is an ordinary name.
    void bareXWithoutInputIsAName() {
        MathChannelDefinition definition = definitionUnderTest();
        // inputX normally holds vmt/1/ai2, and the bare x would resolve to that. Empty means
        // unbound, so the lookup must go on to channel names instead of reporting a missing input.
        definition.inputX.clear();
        // The definition list and marks are omitted, so their defaults apply and only the bindings
        // and available channels decide.
        const ReferenceResolution resolution = resolveChannelReference("x", false, definition, availableChannels());
        QVERIFY(resolution.found);
        QCOMPARE(resolution.channelId, std::string("sim/x"));
    }
};

// No GUI application is created, since the tests handle only text and plain data.
QTEST_GUILESS_MAIN(ChannelReferencesTest)
#include "test_channel_references.moc"
