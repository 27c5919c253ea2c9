// The "acquisitionTask" object of task recordings, key by key for each mode,
// and the recording metadata narrowed to a task's channels.
#include "desktop/controller/task_recording_metadata.h"
#include "task_rig.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace testsupport;
using tovrin::TriggerCondition;
using tovrin::TriggerConditionKind;
using tovrin::TriggerLogic;
using tovrin::desktop::AcquisitionTaskDefinition;
using tovrin::desktop::AcquisitionTaskMode;
using tovrin::desktop::ControllerProbe;

namespace {

using Edit = std::function<void(AcquisitionTaskDefinition&)>;

// Every row starts from this definition and changes only what it tests through its Edit. Fields
// not set here keep the struct's own defaults, and the expected documents spell those out: a
// duration of 60 s, a hold of 0, 1 s before and 5 s after the trigger, a repeat count of 1.
// Changing one of these defaults therefore changes the expected texts below.
AcquisitionTaskDefinition base(AcquisitionTaskMode mode) {
    AcquisitionTaskDefinition d;
    d.taskId = "task_7";
    d.taskName = "Load test";
    d.mode = mode;
    d.channels = {kBridgeA};
    // Set for all modes, although the expected objects of the other modes carry no trigger keys:
    // those rows also show that trigger settings stay out of a document that has no use for them.
    d.triggerChannel = kBridgeA;
    d.threshold = 2.5;
    return d;
}

// The limits are fixed at 1 and 4 for every kind. The expected texts show the upper limit only for
// "between" and "outside", so the 4 given to the other kinds must not appear in the document.
TriggerCondition condition(const std::string& channel, TriggerConditionKind kind, std::uint32_t group = 0) {
    return TriggerCondition{channel, kind, 1.0, 4.0, group};
}

// A malformed literal gives a null document and so an empty object; a typing error in an expected
// text shows up as a mismatch against {}, not as a parse error. The order of the keys in a literal
// does not matter, as QJsonObject keeps its keys sorted.
QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace

// Lets a std::function be a column of the test table, as addColumn, newRow and QFETCH pass their
// values through QMetaType.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(AcquisitionTaskMode)

class TaskRecordingMetadataTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a mode, an edit of the base definition and the whole object expected. The
    // object is compared complete, so a key too many fails a row just as a missing one does.
    void writesTheTaskObject_data() {
        QTest::addColumn<AcquisitionTaskMode>("mode");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QJsonObject>("expected");
        using M = AcquisitionTaskMode;
        // The 6 ms are there on purpose: the expected "03:04:05.006Z" shows that times are written
        // in UTC and keep their milliseconds.
        const QDateTime start(QDate(2030, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);

        QTest::newRow("normal") << M::normal << Edit([](auto&) {})
                                << parse(R"({"mode":"normal","channels":["dev/a"],"taskId":"task_7",
                                            "taskName":"Load test","durationSeconds":60})");
        // Two kinds of absence are told apart: a duration that is not set is written as null,
        // while an empty id and an empty name leave their keys out.
        QTest::newRow("timed without a duration, nameless")
            << M::timed << Edit([start](auto& d) {
                   d.durationSeconds.reset();
                   d.startsAt = start;
                   d.taskId.clear();
                   d.taskName.clear();
               })
            << parse(R"({"mode":"timed","channels":["dev/a"],"durationSeconds":null,
                         "startsAt":"2030-01-02T03:04:05.006Z"})");
        // A repeat count of 0 is written as 0 and not dropped as if it were unset.
        QTest::newRow("periodic") << M::periodic << Edit([start](auto& d) {
            d.intervalSeconds = 120;
            d.repeatCount = 0;
            d.endsAt = start.addDays(1);
        }) << parse(R"({"mode":"periodic","channels":["dev/a"],"taskId":"task_7","taskName":"Load test",
                       "durationSeconds":60,"intervalSeconds":120,"repeatCount":0,
                       "endsAt":"2030-01-03T03:04:05.006Z"})");
        QTest::newRow("countdown") << M::countdown << Edit([](auto& d) { d.delaySeconds = 2.5; })
                                   << parse(R"({"mode":"countdown","channels":["dev/a"],"taskId":"task_7",
                                               "taskName":"Load test","durationSeconds":60,"delaySeconds":2.5})");
        // Kept without its braces so that rows can append their own keys. The unit is not part of
        // the definition: "kN" is looked up in the channel list for dev/a.
        const char* triggerKeys = R"("mode":"trigger","channels":["dev/a"],"taskId":"task_7","taskName":"Load test",
            "triggerChannel":"dev/a","condition":"greater","threshold":2.5,"holdSeconds":0,"preSeconds":1,
            "triggerUnit":"kN","repeatCount":1)";
        // With a single condition and the "any" logic, neither a logic nor a list of conditions is
        // written. The post time follows the rule of the duration: reset means null.
        QTest::newRow("trigger, one condition, any")
            << M::trigger << Edit([](auto& d) { d.postSeconds.reset(); })
            << parse(QByteArray("{") + triggerKeys + R"(,"postSeconds":null})");
        // The expression logic brings the list of conditions even for a single one. The definition
        // has no list here, so its one entry is made from the trigger channel and the threshold of
        // 2.5.
        QTest::newRow("trigger, one condition, expression") << M::trigger << Edit([](auto& d) {
            d.triggerLogic = TriggerLogic::expression;
            d.triggerExpression = "C1";
        }) << parse(QByteArray("{") + triggerKeys + R"(,"postSeconds":5,"triggerLogic":"expression",
              "triggerExpression":"C1","triggerConditions":[{"channel":"dev/a","condition":"greater",
              "threshold":2.5,"unit":"kN"}]})");
        // The single-condition keys at the top repeat the first entry of the list, not the
        // definition's own fields: dev/raw, 1 and "count" appear although base() set dev/a and
        // 2.5. Groups are written with the group logic, and a group of 0 becomes 1 while 3 stays
        // 3. An end condition of 1 is written as "less" with its threshold.
        QTest::newRow("trigger, groups, range, unscaled, end below")
            << M::trigger << Edit([](auto& d) {
                   d.triggerConditions = {condition(kUnscaled, TriggerConditionKind::between, 0),
                                          condition(kBridgeB, TriggerConditionKind::fallingEdge, 3)};
                   d.triggerLogic = TriggerLogic::groups;
                   d.endCondition = 1;
                   d.endThreshold = -1;
               })
            << parse(R"({"mode":"trigger","channels":["dev/a"],"taskId":"task_7","taskName":"Load test",
                 "triggerChannel":"dev/raw","condition":"between","upperThreshold":4,"threshold":1,
                 "triggerLogic":"groups","triggerConditions":[
                   {"channel":"dev/raw","condition":"between","threshold":1,"upperThreshold":4,"unit":"count","group":1},
                   {"channel":"dev/b","condition":"falling_edge","threshold":1,"unit":"kN","group":3}],
                 "endCondition":"less","endThreshold":-1,"holdSeconds":0,"preSeconds":1,"postSeconds":5,
                 "triggerUnit":"count","repeatCount":1})");
        // Under "at least n" the conditions carry no group, and the minimum count is written
        // instead. An end condition of 3 is "custom": it brings its own logic, expression and
        // list, and no single end threshold.
        QTest::newRow("trigger, at least n, custom end")
            << M::trigger << Edit([start](auto& d) {
                   d.triggerConditions = {condition(kBridgeA, TriggerConditionKind::greater),
                                          condition(kBridgeB, TriggerConditionKind::less)};
                   d.triggerLogic = TriggerLogic::atLeastN;
                   d.triggerMinMatchCount = 2;
                   d.endCondition = 3;
                   d.endConditions = {condition(kBridgeB, TriggerConditionKind::outside)};
                   d.endLogic = TriggerLogic::expression;
                   d.endExpression = "C1";
                   d.endsAt = start;
               })
            << parse(R"({"mode":"trigger","channels":["dev/a"],"taskId":"task_7","taskName":"Load test",
                 "triggerChannel":"dev/a","condition":"greater","threshold":1,
                 "triggerLogic":"at_least_n","triggerMinMatchCount":2,"triggerConditions":[
                   {"channel":"dev/a","condition":"greater","threshold":1,"unit":"kN"},
                   {"channel":"dev/b","condition":"less","threshold":1,"unit":"kN"}],
                 "endCondition":"custom","endLogic":"expression","endExpression":"C1","endConditions":[
                   {"channel":"dev/b","condition":"outside","threshold":1,"upperThreshold":4,"unit":"kN"}],
                 "holdSeconds":0,"preSeconds":1,"postSeconds":5,"triggerUnit":"kN","repeatCount":1,
                 "endsAt":"2030-01-02T03:04:05.006Z"})");
        // A custom end with an empty list writes no end keys at all, the same document as a task
        // without an end condition.
        QTest::newRow("trigger, combined end without conditions")
            << M::trigger << Edit([](auto& d) { d.endCondition = 3; })
            << parse(QByteArray("{") + triggerKeys + R"(,"postSeconds":5})");
    }
    // Both sides are turned into compact text before the comparison, so that a failure prints the
    // two documents. Sorted keys make equal objects give equal texts.
    void writesTheTaskObject() {
        QFETCH(AcquisitionTaskMode, mode);
        QFETCH(Edit, edit);
        QFETCH(QJsonObject, expected);
        AcquisitionTaskDefinition d = base(mode);
        edit(d);
        const std::vector<tovrin::ChannelDescriptor> channels = taskRigChannels();
        const QJsonObject written = tovrin::desktop::acquisitionTaskJson(d, channels);
        QCOMPARE(QJsonDocument(written).toJson(QJsonDocument::Compact),
                 QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    // Values outside the enums are cast on purpose. An unknown kind or logic falls back to a name,
    // but an unknown mode throws, since no set of keys would fit it.
    void namesUnknownKindsAndLogicsByTheirDefaults() {
        QCOMPARE(tovrin::desktop::triggerConditionKindName(static_cast<TriggerConditionKind>(9)), QString("greater"));
        QCOMPARE(tovrin::desktop::triggerLogicName(static_cast<TriggerLogic>(9)), QString("any"));
        AcquisitionTaskDefinition d = base(static_cast<AcquisitionTaskMode>(5));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, tovrin::desktop::acquisitionTaskJson(d, {}));
    }

    // The recording's document lists four channels and the task has chosen one. The result keeps
    // dev/a together with dev/a/voltage and drops dev/b and dev/raw.
    void keepsTheTaskChannelsWithTheirVoltageCompanions() {
        std::vector<tovrin::ChannelDescriptor> channels = taskRigChannels();
        tovrin::ChannelDescriptor companion = tovrin::testing::bridgeChannel(kBridgeA + "/voltage", "A volts");
        companion.calculated = companion.deviceCalculated = true;
        channels.push_back(companion);
        // The companion is the last channel and is left out here, so it is in the full list but
        // not among the visible ones; it has to be kept all the same.
        std::vector<tovrin::ChannelDescriptor> visible(channels.begin(), channels.end() - 1);
        const QString recording = R"({"schemaVersion":2,"channels":[{"id":"dev/a"},{"id":"dev/b"},
            {"id":"dev/raw"},{"id":"dev/a/voltage"}],"createdAt":"x"})";
        const QJsonObject task = QJsonDocument::fromJson(
            tovrin::desktop::composeTaskRecordingMetadata(recording, base(AcquisitionTaskMode::normal), channels,
                                                           visible)
                .toUtf8())
                                     .object();
        QCOMPARE(QJsonDocument(task.value("channels").toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"id":"dev/a"},{"id":"dev/a/voltage"}])"));
        // The task's own object names only the channel the user chose; the companion appears just
        // in the document's channel list.
        QCOMPARE(task.value("acquisitionTask").toObject().value("channels").toArray(), QJsonArray({"dev/a"}));
        // Keys that have nothing to do with channels pass through unchanged.
        QCOMPARE(task.value("createdAt").toString(), QString("x"));
    }

    // The same narrowing on the document the controller composes itself when a task starts, read
    // from the running task before any file is written.
    void theControllerNarrowsItsOwnDocument() {
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::trigger);
        d.channels = {kBridgeB};
        QVERIFY(t.c.startAcquisitionTask(d));
        const QJsonObject document =
            QJsonDocument::fromJson(ControllerProbe::task(t.c, "task_1")->metadataJson.toUtf8()).object();
        QCOMPARE(document.value("channels").toArray().size(), 1);
        QCOMPARE(document.value("channels").toArray().first().toObject().value("id").toString(), QString("dev/b"));
        QCOMPARE(document.value("acquisitionTask").toObject().value("mode").toString(), QString("trigger"));
        // Shows that the task's object was added to the recording's full document and did not
        // replace it.
        QVERIFY(document.contains("schemaVersion"));
        t.c.stopAcquisitionTask("task_1");
    }
};

// Runs on a QCoreApplication, without a window system. The class with Q_OBJECT is defined in this
// source, so moc's output has to be included after it.
QTEST_GUILESS_MAIN(TaskRecordingMetadataTest)
#include "test_task_recording_metadata.moc"
