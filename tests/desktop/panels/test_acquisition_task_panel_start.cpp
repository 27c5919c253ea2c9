// Starting and stopping tasks from the panel on the real controller: why a
// task cannot start, the controller's refusals kept with their task, the
// start of all tasks, the signal that every task runs, and the running state.
#include "core/language.h"
#include "desktop/controller/settings_keys.h"
#include "desktop/panels/date_time_edit.h"
#include "desktop/panels/duration_edit.h"
#include "task_panel_rig.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace testsupport;
using namespace std::chrono_literals;
using tovrin::desktop::AcquisitionTaskEntry;
using tovrin::desktop::AcquisitionTaskMode;
using tovrin::desktop::AcquisitionTaskPanel;
using tovrin::desktop::AcquisitionTaskPanelProbe;

namespace {

const QString kStartTooEarly = QStringLiteral("开始时间必须在当前时间之后。");

QString startToolTip(PanelRig& rig) {
    return rig.find<QPushButton>("startAcquisitionTask")->toolTip();
}

QString statusText(PanelRig& rig) {
    // Whole, where the line shortens it to its width.
    const QLabel* line = rig.find<QLabel>("acquisitionTaskStatus");
    return line->toolTip().isEmpty() ? line->text() : line->toolTip();
}

void setFolder(PanelRig& rig, const QString& folder) {
    rig.find<QLineEdit>("acquisitionTaskDirectory")->setText(folder);
}

// A trigger task with one extra row and a custom expression.
void customTrigger(PanelRig& rig, const QString& expression) {
    rig.choose("acquisitionTaskMode", 4);
    rig.click("addAcquisitionTaskTriggerChannel");
    rig.choose("acquisitionTaskTriggerLogic", 4);
    rig.find<QLineEdit>("acquisitionTaskTriggerExpression")->setText(expression);
}

// A periodic task in the rig's folder: 1 s recordings every 2 s, until stopped.
void periodicTask(PanelRig& rig) {
    rig.choose("acquisitionTaskMode", 1);
    rig.find<QCheckBox>("acquisitionTaskUnlimited")->setChecked(true);
    setFolder(rig, rig.folder.path());
    rig.find<tovrin::desktop::DurationEdit>("acquisitionTaskDurationSeconds")->setSeconds(1.0);
    rig.find<tovrin::desktop::DurationEdit>("acquisitionTaskIntervalSeconds")->setSeconds(2.0);
}

// The user sets the start time a minute before the rig's clock.
void startBeforeTheClock(PanelRig& rig) {
    rig.find<tovrin::desktop::DateTimeEdit>("acquisitionTaskStartAt")
        ->setDateTime(rig.c.taskUtcNow().addSecs(-60).toLocalTime());
}

// A timed task whose start time lies before the rig's clock.
void timedTaskStartingTooEarly(PanelRig& rig) {
    rig.choose("acquisitionTaskMode", 2);
    setFolder(rig, rig.folder.path());
    startBeforeTheClock(rig);
}

QString outputDirectorySetting() {
    return tovrin::desktop::applicationSettings().value(QStringLiteral("acquisitionTask/outputDirectory")).toString();
}

class PolishCounter : public QProxyStyle {
public:
    explicit PolishCounter(QWidget* watched) : QProxyStyle(QStringLiteral("Fusion")), watched_(watched) {}
    void polish(QWidget* widget) override {
        if (widget == watched_) {
            ++count;
        }
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    int count = 0;

private:
    QWidget* watched_;
};

// Counts the changes a refresh may cause on the panel and its children.
class ChangeCounter : public QObject {
public:
    explicit ChangeCounter(QWidget& root) : root_(root) { QCoreApplication::instance()->installEventFilter(this); }
    ~ChangeCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    QStringList changes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        static const QList<QEvent::Type> counted = {
            QEvent::ToolTipChange, QEvent::EnabledChange,    QEvent::StyleChange,  QEvent::DynamicPropertyChange,
            QEvent::ShowToParent,  QEvent::HideToParent,     QEvent::LayoutRequest, QEvent::FontChange};
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == &root_ || root_.isAncestorOf(widget)) && counted.contains(event->type())) {
            changes.append(widget->objectName() + QLatin1Char(' ') + QString::number(event->type()));
        }
        return false;
    }

private:
    QWidget& root_;
};

using Step = std::function<void(PanelRig&)>;

} // namespace

Q_DECLARE_METATYPE(Step)

class TaskPanelStartTest : public QObject {
    Q_OBJECT

private slots:
    void theCurrentTaskSaysWhyItCannotStart_data() {
        QTest::addColumn<Step>("setUp");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nothing in the way") << Step([](PanelRig&) {}) << QString();
        QTest::newRow("running") << Step([](PanelRig& rig) {
            periodicTask(rig);
            rig.click("startAcquisitionTask");
        }) << QString();
        QTest::newRow("settings pending") << Step([](PanelRig& rig) { rig.panel.setSettingsPending(true); })
                                          << QStringLiteral("请先应用或放弃待生效的通道配置");
        QTest::newRow("settings pending while previewing") << Step([](PanelRig& rig) {
            QVERIFY(rig.c.startPreview());
            rig.panel.setSettingsPending(true);
        }) << QStringLiteral("请先应用或放弃待生效的通道配置");
        QTest::newRow("previewing") << Step([](PanelRig& rig) {
            QVERIFY(rig.c.startPreview());
            rig.tick();
        }) << QStringLiteral("请先停止采集");
        QTest::newRow("no channel") << Step([](PanelRig& rig) {
            rig.find<QCheckBox>("selectAllAcquisitionTaskChannels")->click();
        }) << QStringLiteral("请勾选至少一个记录通道");
        QTest::newRow("blank folder") << Step([](PanelRig& rig) { setFolder(rig, QStringLiteral("   ")); })
                                      << QStringLiteral("请选择保存目录");
        QTest::newRow("bad trigger expression")
            << Step([](PanelRig& rig) { customTrigger(rig, QStringLiteral("C1 && C3")); })
            << QStringLiteral("请修正触发逻辑表达式");
        QTest::newRow("bad end expression") << Step([](PanelRig& rig) {
            rig.choose("acquisitionTaskMode", 4);
            rig.choose("acquisitionTaskEndCondition", 3);
            rig.click("addAcquisitionTaskEndTriggerChannel");
            rig.choose("acquisitionTaskEndTriggerLogic", 4);
            rig.find<QLineEdit>("acquisitionTaskEndTriggerExpression")->setText(QStringLiteral("(C1 || C2"));
        }) << QStringLiteral("请修正结束逻辑表达式");
        QTest::newRow("blank folder before a bad expression") << Step([](PanelRig& rig) {
            customTrigger(rig, QStringLiteral("C1 ||"));
            setFolder(rig, QString());
        }) << QStringLiteral("请选择保存目录");
    }
    void theCurrentTaskSaysWhyItCannotStart() {
        QFETCH(Step, setUp);
        QFETCH(QString, problem);
        PanelRig rig;
        rig.click("addAcquisitionTask");
        setFolder(rig, rig.folder.path());
        setUp(rig);
        const bool running = rig.c.taskStatus("task_2").running;
        QCOMPARE(startToolTip(rig), problem);
        QCOMPARE(rig.find<QPushButton>("startAcquisitionTask")->isEnabled(), !running && problem.isEmpty());
        QCOMPARE(rig.find<QPushButton>("stopAcquisitionTask")->isEnabled(), running);
        if (!problem.isEmpty()) {
            QCOMPARE(statusText(rig), problem);
        }
        rig.c.stopAcquisition();
    }

    void otherTasksAreJudgedFromTheirEntries_data() {
        QTest::addColumn<Step>("setUp");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<bool>("enabled");
        const auto stored = [](std::function<void(AcquisitionTaskEntry&)> change) {
            return Step([change](PanelRig& rig) {
                change(AcquisitionTaskPanelProbe::entries(rig.panel)[1]);
                AcquisitionTaskPanelProbe::refresh(rig.panel);
            });
        };
        QTest::newRow("both can start") << Step([](PanelRig&) {}) << QString() << true;
        QTest::newRow("second without folder")
            << stored([](AcquisitionTaskEntry& e) { e.outputDirectory = QStringLiteral("  "); })
            << QStringLiteral("任务 2：请选择保存目录") << false;
        QTest::newRow("trigger on a calculated channel")
            << stored([](AcquisitionTaskEntry& e) { e.triggerChannel = "math/sum"; })
            << QStringLiteral("任务 2：请选择触发通道") << false;
        QTest::newRow("trigger on a vanished channel")
            << stored([](AcquisitionTaskEntry& e) {
                   e.extraTriggerConditions = {{"dev/gone", tovrin::TriggerConditionKind::greater, 0.0, 0.0, 1}};
               })
            << QStringLiteral("任务 2：请选择触发通道") << false;
        QTest::newRow("end row on a vanished channel")
            << stored([](AcquisitionTaskEntry& e) {
                   e.endCondition = tovrin::desktop::TaskEndCondition::conditions;
                   e.endConditions = {{kBridgeA, tovrin::TriggerConditionKind::less, 0.0, 0.0, 1},
                                      {"dev/gone", tovrin::TriggerConditionKind::less, 0.0, 0.0, 1}};
               })
            << QStringLiteral("任务 2：请选择结束条件通道") << false;
        QTest::newRow("custom logic over C1 alone is not checked")
            << stored([](AcquisitionTaskEntry& e) {
                   e.triggerLogic = tovrin::TriggerLogic::expression;
                   e.triggerExpression = QStringLiteral("C1 && C9 ((");
               })
            << QString() << true;
        QTest::newRow("bad custom logic")
            << stored([](AcquisitionTaskEntry& e) {
                   e.extraTriggerConditions = {{kBridgeB, tovrin::TriggerConditionKind::greater, 0.0, 0.0, 1}};
                   e.triggerLogic = tovrin::TriggerLogic::expression;
                   e.triggerExpression = QStringLiteral("C1 && C3");
               })
            << QStringLiteral("任务 2：请修正触发逻辑表达式") << false;
        QTest::newRow("bad custom end logic")
            << stored([](AcquisitionTaskEntry& e) {
                   e.endCondition = tovrin::desktop::TaskEndCondition::conditions;
                   e.endConditions = {{kBridgeA, tovrin::TriggerConditionKind::less, 0.0, 0.0, 1},
                                      {kBridgeB, tovrin::TriggerConditionKind::less, 0.0, 0.0, 1}};
                   e.endLogic = tovrin::TriggerLogic::expression;
                   e.endExpression = QStringLiteral("C1 C2");
               })
            << QStringLiteral("任务 2：请修正结束逻辑表达式") << false;
        // The running task comes first: its own problem would be reported
        // before the idle one's.
        QTest::newRow("a running task has no problem, even with settings pending") << Step([](PanelRig& rig) {
            periodicTask(rig);
            rig.click("startAcquisitionTask");
            QVERIFY(rig.c.taskStatus("").running);
            rig.click("acquisitionTaskTab_1");
            rig.panel.setSettingsPending(true);
        }) << QStringLiteral("任务 2：请先应用或放弃待生效的通道配置") << false;
        QTest::newRow("all running") << Step([](PanelRig& rig) {
            rig.click("startAllAcquisitionTasks");
        }) << QStringLiteral("全部任务已在运行中") << false;
    }
    void otherTasksAreJudgedFromTheirEntries() {
        QFETCH(Step, setUp);
        QFETCH(QString, toolTip);
        QFETCH(bool, enabled);
        PanelRig rig;
        QVERIFY(rig.c.applyMathChannels({{"math/sum", "sum", kBridgeA, kBridgeB, "x + y", {}, true, {}, {}}}));
        setFolder(rig, rig.folder.path());
        rig.click("addAcquisitionTask");
        rig.click("acquisitionTaskTab_0"); // the trigger task is stored
        QVERIFY(rig.find<QPushButton>("startAllAcquisitionTasks")->isVisibleTo(&rig.panel));
        setUp(rig);
        auto* startAll = rig.find<QPushButton>("startAllAcquisitionTasks");
        QCOMPARE(startAll->toolTip(), toolTip);
        QCOMPARE(startAll->isEnabled(), enabled);
        rig.c.stopAcquisition();
    }

    void aRefusalStaysWithItsTaskUntilTheNextAttempt() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        timedTaskStartingTooEarly(rig);
        rig.click("startAcquisitionTask");
        QCOMPARE(statusText(rig), kStartTooEarly);
        QVERIFY(outputDirectorySetting().isEmpty());
        rig.click("acquisitionTaskTab_0");
        QVERIFY(statusText(rig) != kStartTooEarly);
        rig.click("acquisitionTaskTab_1");
        QCOMPARE(statusText(rig), kStartTooEarly);
        QCOMPARE(rig.panel.taskEntries()[1].lastStartMessage, kStartTooEarly);

        // A message outside a start is not the task's, not even after the
        // refresh that follows it.
        std::vector<std::string> many;
        for (int i = 0; i < 17; ++i) {
            many.push_back(std::string("dev/x").append(std::to_string(i)));
        }
        QSignalSpy messages(&rig.c, &tovrin::desktop::Controller::message);
        rig.c.setDisplayedChannels(many, {});
        QCOMPARE(messages.size(), 1);
        rig.tick();
        QCOMPARE(statusText(rig), kStartTooEarly);
        QCOMPARE(rig.panel.taskEntries()[1].lastStartMessage, kStartTooEarly);

        periodicTask(rig);
        rig.click("startAcquisitionTask");
        QVERIFY(rig.c.taskStatus("task_2").running);
        QCOMPARE(statusText(rig), rig.c.taskStatus("task_2").statusText);
        QVERIFY(rig.panel.taskEntries()[1].lastStartMessage.isEmpty());
        QCOMPARE(outputDirectorySetting(), rig.folder.path());
        rig.c.stopAcquisition();
    }

    // A start time the user has not set is offered a minute ahead of the
    // controller's clock, at a whole second, whenever the user comes to set
    // the task, while the panel stays in view and when Start is pressed, so
    // that a window left open offers no start that has passed; one the user
    // set stays. The clock moves ten minutes and a third of a second between
    // opening the panel and coming back to it.
    void anUnsetStartFollowsTheClock_data() {
        QTest::addColumn<Step>("before");
        QTest::addColumn<Step>("comeBack");
        QTest::addColumn<bool>("userSetIt");
        const Step nothing = [](PanelRig&) {};
        const Step timed = [](PanelRig& rig) { rig.choose("acquisitionTaskMode", 2); };
        const Step periodic = [](PanelRig& rig) { rig.choose("acquisitionTaskMode", 1); };
        const Step notAtOnce = [](PanelRig& rig) {
            rig.find<QCheckBox>("acquisitionTaskStartImmediately")->setChecked(false);
        };
        const Step anotherTab = [](PanelRig& rig) {
            rig.click("addAcquisitionTask");
            rig.click("acquisitionTaskTab_0");
        };
        const Step backToTheFirst = [](PanelRig& rig) {
            rig.click("acquisitionTaskTab_1");
            rig.click("acquisitionTaskTab_0");
        };
        const Step show = [](PanelRig& rig) { rig.panel.show(); };
        const Step secondPasses = [](PanelRig& rig) {
            auto* follower = rig.panel.findChild<QTimer*>("acquisitionTaskStartFollower");
            QVERIFY(follower != nullptr);
            QVERIFY(follower->isActive());
            QVERIFY(QMetaObject::invokeMethod(follower, "timeout"));
        };
        const Step start = [](PanelRig& rig) { rig.click("startAcquisitionTask"); };
        for (const bool set : {false, true}) {
            const char* how = set ? ", set by the user" : "";
            QTest::newRow(qPrintable(QStringLiteral("left in view%1").arg(how))) << show << secondPasses << set;
            QTest::newRow(qPrintable(QStringLiteral("Start pressed%1").arg(how))) << timed << start << set;
            QTest::newRow(qPrintable(QStringLiteral("panel shown%1").arg(how))) << nothing << show << set;
            QTest::newRow(qPrintable(QStringLiteral("timed mode chosen%1").arg(how))) << nothing << timed << set;
            QTest::newRow(qPrintable(QStringLiteral("periodic, not at once%1").arg(how)))
                << periodic << notAtOnce << set;
            QTest::newRow(qPrintable(QStringLiteral("back from another task%1").arg(how)))
                << anotherTab << backToTheFirst << set;
        }
    }
    void anUnsetStartFollowsTheClock() {
        QFETCH(Step, before);
        QFETCH(Step, comeBack);
        QFETCH(bool, userSetIt);
        PanelRig rig;
        auto* start = rig.find<tovrin::desktop::DateTimeEdit>("acquisitionTaskStartAt");
        const QDateTime typed(QDate(2031, 1, 2), QTime(3, 4, 5));
        QCOMPARE(start->dateTime().toSecsSinceEpoch(), rig.c.taskUtcNow().toSecsSinceEpoch() + 60);
        if (userSetIt) {
            start->setDateTime(typed);
        }
        before(rig);

        rig.feed->clock()->advance(600300ms);
        comeBack(rig);

        const QDateTime now = rig.c.taskUtcNow();
        QCOMPARE(now.time().msec(), 300);
        const QDateTime expected = userSetIt ? typed : QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 60);
        QCOMPARE(start->dateTime().toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        AcquisitionTaskPanelProbe::storeEntry(rig.panel);
        QCOMPARE(rig.panel.taskEntries()[0].startsAt.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void aLoneNormalTaskIsRefusedWithoutAMessage() {
        PanelRig rig;
        QSignalSpy started(&rig.panel, &AcquisitionTaskPanel::taskStarted);
        rig.click("startAcquisitionTask");
        QVERIFY(!rig.c.taskStatus("").running);
        QCOMPARE(statusText(rig), QStringLiteral("任务未启动"));
        QCOMPARE(started.count(), 0);
        QVERIFY(outputDirectorySetting().isEmpty());
    }

    void taskStartedFollowsTheLastTaskToStart() {
        PanelRig rig;
        QSignalSpy started(&rig.panel, &AcquisitionTaskPanel::taskStarted);
        periodicTask(rig);
        rig.click("startAcquisitionTask");
        QCOMPARE(started.count(), 1);
        rig.click("stopAcquisitionTask");
        rig.settle("");
        QVERIFY(!rig.c.taskStatus("").running);
        rig.click("startAcquisitionTask");
        QCOMPARE(started.count(), 2); // one task: every success
        rig.c.stopAcquisition();
        rig.tick();

        rig.click("addAcquisitionTask");
        periodicTask(rig);
        rig.click("acquisitionTaskTab_0");
        rig.click("startAcquisitionTask");
        QVERIFY(rig.c.taskStatus("").running);
        QCOMPARE(started.count(), 2); // the second does not run yet
        rig.click("acquisitionTaskTab_1");
        rig.click("startAcquisitionTask");
        QCOMPARE(started.count(), 3);
        rig.c.stopAcquisition();
    }

    void startAllShowsTheFirstFailure() {
        PanelRig rig;
        QSignalSpy started(&rig.panel, &AcquisitionTaskPanel::taskStarted);
        setFolder(rig, rig.folder.path());
        rig.click("addAcquisitionTask");
        timedTaskStartingTooEarly(rig);
        rig.click("addAcquisitionTask");
        periodicTask(rig);
        rig.click("acquisitionTaskTab_0");
        rig.click("startAllAcquisitionTasks");
        QVERIFY(rig.c.taskStatus("").running);
        QVERIFY(!rig.c.taskStatus("task_2").running);
        QVERIFY(rig.c.taskStatus("task_3").running);
        QCOMPARE(rig.panel.currentTaskIndex(), 1);
        QVERIFY(rig.find<QPushButton>("acquisitionTaskTab_1")->isChecked());
        QCOMPARE(statusText(rig), kStartTooEarly);
        QCOMPARE(started.count(), 0);
        // The task that started keeps no other task's refusal.
        QVERIFY(rig.panel.taskEntries()[0].lastStartMessage.isEmpty());

        // Fixed, it starts alone and completes the set.
        timedTaskStartingTooEarly(rig);
        rig.choose("acquisitionTaskMode", 3);
        rig.click("startAllAcquisitionTasks");
        QVERIFY(rig.c.taskStatus("task_2").running);
        QCOMPARE(started.count(), 1);
        QCOMPARE(rig.find<QPushButton>("startAllAcquisitionTasks")->toolTip(), QStringLiteral("全部任务已在运行中"));
        rig.c.stopAcquisition();
    }

    void aTaskStopsWithoutTheOthersRefusal() {
        PanelRig rig;
        setFolder(rig, rig.folder.path());
        rig.click("addAcquisitionTask");
        timedTaskStartingTooEarly(rig);
        rig.click("addAcquisitionTask");
        rig.choose("acquisitionTaskMode", 1);
        rig.find<QCheckBox>("acquisitionTaskStartImmediately")->setChecked(false);
        startBeforeTheClock(rig); // also too early
        rig.click("acquisitionTaskTab_0");
        rig.click("startAllAcquisitionTasks");
        QVERIFY(rig.c.taskStatus("").running);
        QVERIFY(!rig.c.taskStatus("task_3").running);
        rig.c.stopAcquisitionTask("");
        rig.settle("");
        rig.click("acquisitionTaskTab_0");
        QCOMPARE(statusText(rig), rig.c.taskStatus("").statusText);
        // The stop cut the recording, and the text names its file.
        QVERIFY(statusText(rig).startsWith(QStringLiteral("采集任务已停止。")));
    }

    void autoZeroOfAnUnscaledChannelStartsAloneAndWithTheOthers() {
        PanelRig rig;
        setFolder(rig, rig.folder.path());
        rig.click("addAcquisitionTask");
        rig.choose("acquisitionTaskMode", 0);
        rig.find<QCheckBox>("acquisitionTaskChannelAutoTare_1")->setChecked(true);
        rig.click("acquisitionTaskTab_0");
        std::vector<tovrin::ChannelDescriptor> channels = panelRigChannels();
        channels[1].scale.valid = false;
        QVERIFY(rig.setChannels(channels));

        rig.click("startAcquisitionTask"); // task 1 records dev/b
        QVERIFY(rig.c.isAutoZeroChannelBusy(kBridgeB, "task_2"));
        rig.click("acquisitionTaskTab_1");
        rig.click("startAcquisitionTask");
        QVERIFY2(rig.c.taskStatus("task_2").running, qPrintable(statusText(rig)));
        rig.c.stopAcquisitionTask("task_2");
        rig.settle("task_2");
        QVERIFY(!rig.c.taskStatus("task_2").running);
        rig.click("startAllAcquisitionTasks");
        QVERIFY2(rig.c.taskStatus("task_2").running, qPrintable(statusText(rig)));
        rig.c.stopAcquisition();
    }

    void aRunningTaskLocksItsEditors() {
        PanelRig rig;
        periodicTask(rig);
        auto* tab = rig.find<QPushButton>("acquisitionTaskTab_0");
        PolishCounter counter(tab);
        tab->setStyle(&counter);
        counter.count = 0;
        rig.click("startAcquisitionTask");
        for (int i = 0; i < 3; ++i) {
            rig.tick();
        }
        QCOMPARE(tab->text(), QStringLiteral("● 任务 1 · 周期采集"));
        QCOMPARE(tab->property("taskRunning").toBool(), true);
        QCOMPARE(counter.count, 1);
        QVERIFY(!rig.find<QComboBox>("acquisitionTaskMode")->isEnabled());
        QVERIFY(!rig.find<QLineEdit>("acquisitionTaskDirectory")->isEnabled());
        QVERIFY(!rig.find<QScrollArea>(QString())->widget()->isEnabled());
        QVERIFY(!rig.find<QTableWidget>("acquisitionTaskChannels")->isEnabled());
        QVERIFY(!rig.find<QPushButton>("startAcquisitionTask")->isEnabled());
        QVERIFY(rig.find<QPushButton>("stopAcquisitionTask")->isEnabled());

        auto* files = rig.find<QLabel>("acquisitionTaskFileCount");
        QVERIFY(!files->isVisibleTo(&rig.panel));
        // The worker starts the source on its own thread, and the samples
        // run from that moment: a run before it would deliver too few.
        rig.feed->waitForStarts(1);
        rig.run(1500ms);
        rig.settle("");
        rig.tick();
        QCOMPARE(rig.c.taskStatus("").finishedFiles, std::uint64_t{1});
        QVERIFY(files->isVisibleTo(&rig.panel));
        QCOMPARE(files->text(), QStringLiteral("已保存 1 个文件"));
        {
            // English counts the one file in the singular.
            tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("en"));
            const auto chinese =
                qScopeGuard([] { tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); });
            rig.tick();
            QCOMPARE(files->text(), QStringLiteral("1 file saved"));
        }

        rig.click("stopAcquisitionTask");
        rig.settle("");
        QVERIFY(!rig.c.taskStatus("").running);
        QCOMPARE(statusText(rig), QStringLiteral("采集任务已停止。"));
        QCOMPARE(tab->text(), QStringLiteral("任务 1 · 周期采集"));
        QCOMPARE(counter.count, 2);
        QVERIFY(rig.find<QComboBox>("acquisitionTaskMode")->isEnabled());
        tab->setStyle(nullptr);
    }

    void aSteadyRefreshChangesNothing() {
        PanelRig rig;
        setFolder(rig, rig.folder.path());
        rig.click("addAcquisitionTask");
        customTrigger(rig, QStringLiteral("C1 || C2"));
        rig.click("addAcquisitionTask");
        customTrigger(rig, QStringLiteral("C1 &&"));
        rig.click("acquisitionTaskTab_0");
        rig.choose("acquisitionTaskMode", 1);
        rig.click("startAcquisitionTask");
        rig.click("acquisitionTaskTab_2");
        rig.panel.resize(1200, 800);
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        rig.tick();
        for (int i = 0; i < 3; ++i) { // a layout request may post the next one
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        ChangeCounter counter(rig.panel);
        for (int i = 0; i < 10; ++i) {
            rig.c.refreshAcquisition();
            QCoreApplication::sendPostedEvents();
        }
        QCOMPARE(counter.changes, QStringList());
        rig.c.stopAcquisition();
    }

    // A home without a documents folder: the folder field offers the one a
    // manual recording starts in, made for it, and a task starts there; a
    // folder that is gone is named in the refusal.
    void theDefaultFolderIsMadeAndAMissingOneNamed_data() {
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("home without documents") << false;
        QTest::newRow("chosen folder removed") << true;
    }
    void theDefaultFolderIsMadeAndAMissingOneNamed() {
        QFETCH(bool, folderGone);
        PanelRig rig;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(documents.startsWith(QDir::homePath()));
        auto* folder = rig.find<QLineEdit>("acquisitionTaskDirectory");
        QCOMPARE(folder->text(), documents);
        QVERIFY(QFileInfo(documents).isDir());
        const QString gone = QDir(rig.folder.path()).filePath(QStringLiteral("gone"));
        if (folderGone) {
            setFolder(rig, gone);
        }
        rig.choose("acquisitionTaskMode", 1);
        rig.find<QCheckBox>("acquisitionTaskUnlimited")->setChecked(true);
        rig.find<tovrin::desktop::DurationEdit>("acquisitionTaskDurationSeconds")->setSeconds(1.0);
        rig.find<tovrin::desktop::DurationEdit>("acquisitionTaskIntervalSeconds")->setSeconds(2.0);
        rig.click("startAcquisitionTask");
        QCOMPARE(rig.c.taskStatus("").running, !folderGone);
        if (folderGone) {
            QVERIFY2(statusText(rig).contains(gone), qPrintable(statusText(rig)));
        } else {
            QCOMPARE(outputDirectorySetting(), documents);
        }
        rig.c.stopAcquisition();
    }

    void theFolderChooserOffersFoldersOnly_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void theFolderChooserOffersFoldersOnly() {
        QFETCH(bool, accept);
        PanelRig rig;
        rig.click("addAcquisitionTask");
        auto* folder = rig.find<QLineEdit>("acquisitionTaskDirectory");
        const QString before = folder->text();
        const QString chosen = QDir(rig.folder.path()).filePath(QStringLiteral("runs"));
        QVERIFY(QDir().mkpath(chosen));
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                seen.append(QStringLiteral("no dialog"));
                return;
            }
            seen.append(dialog->objectName());
            seen.append(QString::number(dialog->testOption(QFileDialog::DontUseNativeDialog)));
            seen.append(QString::number(dialog->testOption(QFileDialog::ShowDirsOnly)));
            seen.append(QString::number(dialog->fileMode() == QFileDialog::Directory));
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>("buttonBox")->buttons()) {
                seen.append(QString::number(button->minimumHeight()) + QLatin1Char('/') +
                            QString::number(button->maximumHeight()));
            }
            if (accept) {
                dialog->setDirectory(rig.folder.path());
                dialog->selectFile(chosen);
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        rig.click("chooseAcquisitionTaskDirectory");
        QCOMPARE(seen.mid(0, 4), (QStringList{"acquisitionTaskDirectoryDialog", "1", "1", "1"}));
        QVERIFY(seen.size() > 4);
        for (const QString& height : seen.mid(4)) {
            QCOMPARE(height, QStringLiteral("36/36"));
        }
        QCOMPARE(folder->text(), accept ? chosen : before);
        QCOMPARE(folder->toolTip(), folder->text());
        QVERIFY(outputDirectorySetting().isEmpty());
    }

    void aNarrowPanelStacksItsRows() {
        PanelRig rig;
        rig.click("addAcquisitionTask");
        auto* mode = rig.find<QComboBox>("acquisitionTaskMode");
        auto* folder = rig.find<QLineEdit>("acquisitionTaskDirectory");
        auto* table = rig.find<QTableWidget>("acquisitionTaskChannels");
        auto* threshold = rig.find<QWidget>("acquisitionTaskThreshold");
        auto* folderLabel = qobject_cast<QLabel*>(folder->parentWidget()->layout()->itemAt(0)->widget());
        QVERIFY(folderLabel != nullptr && folderLabel->buddy() == folder);
        rig.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.panel));
        const auto top = [&rig](QWidget* w) { return w->mapTo(&rig.panel, QPoint(0, 0)).y(); };
        const auto left = [&rig](QWidget* w) { return w->mapTo(&rig.panel, QPoint(0, 0)).x(); };

        rig.panel.resize(759, 900);
        QApplication::processEvents();
        QVERIFY(top(folder) > top(mode) + mode->height() - 1);
        QVERIFY(top(table) > top(threshold));
        auto* modeLabel = qobject_cast<QLabel*>(mode->parentWidget()->layout()->itemAt(0)->widget());
        QVERIFY(modeLabel != nullptr && modeLabel->buddy() == mode);
        QVERIFY(modeLabel->minimumWidth() > 0);
        QCOMPARE(folderLabel->minimumWidth(), modeLabel->minimumWidth()); // the shared label width

        rig.panel.resize(760, 900);
        QApplication::processEvents();
        QVERIFY(top(folder) < top(mode) + mode->height());
        QVERIFY(left(table) > left(threshold) + threshold->width());
        QCOMPARE(folderLabel->minimumWidth(), 0);
    }
};

QTEST_MAIN(TaskPanelStartTest)
#include "test_acquisition_task_panel_start.moc"
