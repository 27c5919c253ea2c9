// The controller's filter and calculated-channel definitions: loading the
// stored ones of a channel set, committing changes, and what a refused or
// unusable configuration leaves behind.
#include "controller_rig.h"
#include "desktop/controller/processing_settings.h"
#include "desktop/controller/settings_keys.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::LowPassSettings;
using tovrin::MathChannelDefinition;
using tovrin::desktop::applicationSettings;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;

namespace {

// The id doubles as the name, so a test can recognise a definition by its id alone. The sum of
// both bridge channels is an expression the engine accepts; a test that needs a refused one
// overwrites the expression afterwards.
MathChannelDefinition sumChannel(const std::string& id) {
    MathChannelDefinition sum;
    sum.id = sum.name = id;
    sum.inputX = kBridgeA;
    sum.inputY = kBridgeB;
    sum.expression = "x + y";
    sum.enabled = true;
    return sum;
}

// The settings key is derived from the channels of the current engine, so each channel set has its
// own stored value. It is asked for anew at each use instead of being kept. The probe takes a
// non-const controller, hence the cast; nothing is changed through it.
QString processingKey(const Controller& c) {
    return tovrin::desktop::mathChannelsSettingsKey(ControllerProbe::engine(const_cast<Controller&>(c)).channels());
}

// Takes the first argument of each emission in order, so the spied signal needs at least one
// argument that converts to a string.
QStringList texts(const QSignalSpy& spy) {
    QStringList found;
    for (const QList<QVariant>& arguments : spy) {
        found.append(arguments.front().toString());
    }
    return found;
}

QStringList idsOf(const std::vector<MathChannelDefinition>& definitions) {
    QStringList ids;
    for (const MathChannelDefinition& definition : definitions) {
        ids.append(QString::fromStdString(definition.id));
    }
    return ids;
}

} // namespace

// Each test has its own PrivateHome, declared before the rig. The rig is therefore destroyed
// first, while its home still exists.
class ControllerProcessingTest : public QObject {
    Q_OBJECT

private slots:
    void committedProcessingComesBackWithTheChannelSet() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        // Filter and calculated channel are committed separately, and each commit writes its own
        // channel_processing_applied line. The second line counts the whole configuration, so it
        // shows 1 filter and 1 calculated channel: committing the math channels must not drop the
        // filter.
        QVERIFY(c.setChannelLowPass(kBridgeA, LowPassSettings{1, 100.0}));
        QVERIFY(c.applyMathChannels({sumChannel("math/sum")}));
        QCOMPARE(texts(messages).last(), QString("通道处理设置已保存，将在下一次采集生效"));
        const QList<QJsonObject> applied = rig.linesOf("channel_processing_applied");
        QCOMPARE(applied.size(), 2);
        QCOMPARE(applied.last().value("lowPassChannels").toInt(), 1);
        QCOMPARE(applied.last().value("mathChannels").toInt(), 1);

        // Selecting the simulated devices again loads the stored definitions of that channel set,
        // so the checks below see what was read back and not what the commit left in memory.
        QVERIFY(c.useSimulatedDevices(false));
        // A filter is itself a definition, whose id is math/lowpass/ followed by the id of the
        // filtered channel. It is listed apart from the calculated channels, so neither list may
        // contain the other's entry.
        QCOMPARE(idsOf(c.lowPassDefinitions()), QStringList{"math/lowpass/dev/a"});
        QCOMPARE(idsOf(c.mathDefinitions()), QStringList{"math/sum"});
        QCOMPARE(c.lowPassSetting(kBridgeA)->cutoffHz, 100.0);
        // A channel without a filter gives an empty optional, not a default setting.
        QVERIFY(!c.lowPassSetting(kBridgeB));
    }

    void aSecondLowPassReplacesTheFirstAndNoneRemovesIt() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(c.setChannelLowPass(kBridgeA, LowPassSettings{1, 100.0}));
        // A channel has at most one filter. The second setting replaces the first as a whole: one
        // definition remains, with divisor 2 instead of 1. A cutoff of 0.0 is accepted together
        // with that divisor.
        QVERIFY(c.setChannelLowPass(kBridgeA, LowPassSettings{2, 0.0}));
        QCOMPARE(c.lowPassDefinitions().size(), std::size_t(1));
        QCOMPARE(c.lowPassSetting(kBridgeA)->divisor, 2u);
        // An empty optional is the way to remove a filter, and the definition goes with it.
        QVERIFY(c.setChannelLowPass(kBridgeA, std::nullopt));
        QVERIFY(c.lowPassDefinitions().empty());
    }

    void lowPassIsRefusedWhilePreviewing() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(rig.startPreview());
        rig.feedSamples();
        c.refreshAcquisition();
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(!c.setChannelLowPass(kBridgeA, LowPassSettings{1, 100.0}));
        QCOMPARE(texts(messages), QStringList{"请先停止采集和记录再修改低通滤波"});
        // The refusal comes before anything is stored: the list is still empty, not just inactive.
        QVERIFY(c.lowPassDefinitions().empty());
        rig.stopPreview();
    }

    void aRefusedCommitChangesNothingButTheOperationErrorLine() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(c.applyMathChannels({sumChannel("math/sum")}));
        // The raw bytes are kept, so a refused commit that rewrites the same definitions in
        // another form is noticed too.
        const QByteArray stored = applicationSettings().value(processingKey(c)).toByteArray();
        const QStringList eventsBefore = rig.events();

        MathChannelDefinition broken = sumChannel("math/broken");
        // The plus sign lacks its right operand, so the expression cannot be parsed.
        broken.expression = "x +";
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(!c.applyMathChannels({broken}));

        QCOMPARE(messages.count(), 1);
        QCOMPARE(idsOf(c.mathDefinitions()), QStringList{"math/sum"});
        QCOMPARE(applicationSettings().value(processingKey(c)).toByteArray(), stored);
        // Comparing the whole event list allows exactly one new line, operation_error, and so
        // rules out a channel_processing_applied line as well.
        QCOMPARE(rig.events(), eventsBefore + QStringList{"operation_error"});
    }

    void anUnusableStoredValueIsAnnouncedAndKept() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        // A filter the engine refuses at this rate.
        const QByteArray stored = QJsonDocument(QJsonArray{QJsonObject{
                                                    {"id", "math/lowpass/dev/a"},
                                                    {"name", "math/lowpass/dev/a"},
                                                    {"inputX", QString::fromStdString(kBridgeA)},
                                                    {"expression", "x"},
                                                    {"enabled", true},
                                                    {"lowPass", QJsonObject{{"divisor", 1}, {"cutoffHz", 1.0e6}}},
                                                }})
                                      .toJson(QJsonDocument::Compact);
        // Written straight into the settings under the current key, because a commit would refuse
        // this filter and store nothing.
        applicationSettings().setValue(processingKey(c), stored);

        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(c.useSimulatedDevices(false));
        QCOMPARE(messages.count(), 1);
        // Only the opening of the message is fixed; the reason follows the colon. The size check
        // below makes sure that a reason is there.
        QVERIFY(messages.front().front().toString().startsWith(
            "已保存的通道处理设置暂不可用，请检查采样率、滤波或运算设置："));
        QVERIFY(messages.front().front().toString().size() >
                QString("已保存的通道处理设置暂不可用，请检查采样率、滤波或运算设置：").size());
        QVERIFY(c.lowPassDefinitions().empty());
        QVERIFY(c.mathDefinitions().empty());
        // Loading fails without touching the stored value: no definition is in effect, yet the
        // bytes are the same as before.
        QCOMPARE(applicationSettings().value(processingKey(c)).toByteArray(), stored);
    }

    void deletingACalculatedChannelCleansOtherChannelSets() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(c.applyMathChannels({sumChannel("math/sum"), sumChannel("math/other")}));
        const QString otherSet = QStringLiteral("mathChannels/elsewhere");
        // The first two entries share the id math/sum, but the second carries a lowPass object and
        // so is a filter. The third is a calculated channel that is not deleted.
        const QJsonArray elsewhere{QJsonObject{{"id", "math/sum"}},
                                   QJsonObject{{"id", "math/sum"}, {"lowPass", QJsonObject{{"divisor", 1}}}},
                                   QJsonObject{{"id", "math/other"}}};
        applicationSettings().setValue(otherSet, QJsonDocument(elsewhere).toJson(QJsonDocument::Compact));

        // Leaving math/sum out of the new list is what deletes it; math/other is committed again
        // and stays.
        QVERIFY(c.applyMathChannels({sumChannel("math/other")}));
        const QJsonArray left = QJsonDocument::fromJson(applicationSettings().value(otherSet).toByteArray()).array();
        // Only the first entry goes. Matching by id alone would also take the second, and the
        // order of the remaining entries is kept.
        QCOMPARE(left, (QJsonArray{elsewhere[1], elsewhere[2]}));
    }
};

QTEST_MAIN(ControllerProcessingTest)
#include "test_controller_processing.moc"
