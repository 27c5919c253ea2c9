// The CSV export from the replay page: when the file dialog is offered, the
// export on a worker thread behind a window-modal progress dialog while the
// window goes on, a cancel that leaves the old target as it was, and a page
// that goes while the export runs.
#include "replay_rig.h"

#include "tests/desktop/window/modal_dialog.h"
#include "tests/support/async_wait.h"
#include "tests/support/signal_texts.h"

#include <QDir>
#include <QPointer>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList csvFilesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".tov")); });
    return names;
}

// Answers the next file dialog with `target` (none: rejects it) and keeps
// what it showed.
struct FileDialogAnswer {
    explicit FileDialogAnswer(QString answer = {}) : target(std::move(answer)) {}
    // An answer no dialog came for is withdrawn, so that it cannot reach
    // another test's dialog.
    ~FileDialogAnswer() { delete actor.data(); }
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

    QPointer<ModalActor> actor;

    QString target;
    bool shown = false;
    QString objectName;
    QString title;
    QString suggested;
    QString suffix;

    void arm() {
        actor = new ModalActor([this](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            shown = true;
            objectName = dialog.objectName();
            title = dialog.windowTitle();
            if (files != nullptr) {
                suggested = files->selectedFiles().value(0);
                suffix = files->defaultSuffix();
            }
            if (target.isEmpty() || files == nullptr) {
                dialog.reject();
                return;
            }
            files->selectFile(target);
            // done() rather than accept(): no question about replacing a file.
            dialog.done(QDialog::Accepted);
        });
    }
};

const std::string kSmallChannel = instrumentPath("/ch9");

// Ticks the channel with few samples (the ramp would make a CSV of 700 MB)
// when it can be exported, else every channel that can.
void tickAll(ChannelModel& model) {
    if (!model.exportableChannels().contains(kSmallChannel)) {
        model.setAllExportSelected(true);
    } else {
        model.setData(model.index(model.rowOfChannel(kSmallChannel), 0), Qt::Checked, Qt::CheckStateRole);
    }
}

} // namespace

class ReplayExportTest : public QObject {
    Q_OBJECT

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    QString smallPath_;
    QString largePath_;

    // A recording over the one-pass budget: a long ramp of one bridge and a
    // few samples of another, which is the one exported.
    void writeLarge() {
        ChannelDescriptor other = ratiometricBridge();
        other.id = kSmallChannel;
        other.name = "通道 9";
        std::vector<SampleBlockPtr> blocks;
        for (std::uint64_t i = 0; i < 40; ++i) {
            blocks.push_back(rampBlock(i * 300000, 250000));
        }
        blocks.push_back(codeBlock(other.id, 0, {1, 2, 3}));
        writeRecording(largePath_, {ratiometricBridge(), other}, blocks);
    }

private slots:
    void initTestCase() {
        smallPath_ = pathOf(QStringLiteral("small.tov"));
        largePath_ = pathOf(QStringLiteral("large.tov"));
        const std::vector<ChannelDescriptor> channels = linearChannels(2);
        writeRecording(smallPath_, channels, risingBlocks(channels, 500));
        writeLarge();
    }
    void cleanup() {
        for (const QString& name : csvFilesIn(dir_.path())) {
            QFile::remove(pathOf(name));
        }
    }

    // No dialog without a ticked channel or away from the replay page.
    void nothingToExport_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("pageShown");
        QTest::newRow("nothing ticked") << false << true;
        QTest::newRow("another page") << true << false;
    }
    void nothingToExport() {
        QFETCH(bool, ticked);
        QFETCH(bool, pageShown);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, smallPath_));
        if (ticked) {
            tickAll(shown.link->model);
        }
        shown.link->shown = pageShown;
        FileDialogAnswer answer;
        answer.arm();
        shown.page->exportReplayCsv();
        QCoreApplication::processEvents();
        QVERIFY(!answer.shown);
        QVERIFY(shown.page->replayCsvProgress() == nullptr);
    }

    // The dialog offers the recording's name as CSV; the export runs away
    // from the interface thread behind a window-modal progress dialog while
    // the event loop goes on, and the controller reports it.
    void exportRunsBehindAProgressDialog() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        ShownReplay shown(c);
        QVERIFY(shown.open(c, largePath_));
        QVERIFY(c.replayArchive() != nullptr);
        tickAll(shown.link->model);
        const std::vector<std::string> ids(shown.link->model.exportSelection().begin(),
                                           shown.link->model.exportSelection().end());
        const QString direct = pathOf(QStringLiteral("direct.csv"));
        QVERIFY(c.exportCsv(direct, ids));
        shown.page->seekReplay(1.0, nullptr);
        shown.page->toggleReplayPlayback();

        FileDialogAnswer answer(pathOf(QStringLiteral("out.csv")));
        answer.arm();
        QSignalSpy messages(&c, &Controller::message);
        shown.page->exportReplayCsv();
        QVERIFY(answer.shown);
        QCOMPARE(answer.objectName, QStringLiteral("saveReplayCsv"));
        QCOMPARE(answer.title, QStringLiteral("导出所选通道"));
        QCOMPARE(answer.suggested, pathOf(QStringLiteral("large.csv")));
        QCOMPARE(answer.suffix, QStringLiteral("csv"));
        QVERIFY(!shown.page->playing());

        QProgressDialog* progress = shown.page->replayCsvProgress();
        QVERIFY(progress != nullptr);
        QCOMPARE(progress->objectName(), QStringLiteral("replayCsvProgress"));
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        QVERIFY(progress->isVisible());
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(1);
        TOVRIN_TRY_VERIFY(shown.page->replayCsvProgress() == nullptr);
        QVERIFY(ticks > 0);
        // The message names the file the user chose.
        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("所选通道的完整原生采样数据已导出：") +
                                                   QDir::toNativeSeparators(pathOf(QStringLiteral("out.csv")))});
        QCOMPARE(contentOf(pathOf(QStringLiteral("out.csv"))), contentOf(direct));
    }

    // The dialog lets the user name the open recording itself and confirm
    // the replace: the export refuses it before anything is written, and the
    // recording opens as before.
    void theOpenRecordingIsNoTarget() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        ShownReplay shown(c);
        QVERIFY(shown.open(c, smallPath_));
        tickAll(shown.link->model);
        const QByteArray before = contentOf(smallPath_);
        FileDialogAnswer answer(smallPath_);
        answer.arm();
        QSignalSpy messages(&c, &Controller::message);
        shown.page->exportReplayCsv();
        QVERIFY(answer.shown);
        QVERIFY(shown.page->replayCsvProgress() == nullptr);
        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("不能导出到正在使用的记录文件，请换一个文件名")});
        QCOMPARE(contentOf(smallPath_), before);
        QVERIFY(c.openRecording(smallPath_));
    }

    void refusedWhileTheRecordingLoads() {
        PrivateHome home;
        const QString path = pathOf(QStringLiteral("loading.tov"));
        QFile::copy(largePath_, path);
        dropTailIndex(path);
        auto gate = std::make_shared<LoaderGateClock>(makeManualClock(false), 36);
        RigOptions options;
        options.controllerClock = gate;
        ControllerRig rig(options);
        Controller& c = *rig.controller;
        ShownReplay shown(c);
        QVERIFY(shown.open(c, path));
        QVERIFY(gate->waitUntilLoaderWaits());
        tickAll(shown.link->model);
        FileDialogAnswer answer(pathOf(QStringLiteral("refused.csv")));
        answer.arm();
        QSignalSpy messages(&c, &Controller::message);
        shown.page->exportReplayCsv();
        gate->open();
        QVERIFY(answer.shown);
        QVERIFY(shown.page->replayCsvProgress() == nullptr);
        QCOMPARE(messagesOf(messages),
                 QStringList{QStringLiteral("正在后台加载剩余数据，请等待加载完成后再导出完整 CSV")});
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);
        QVERIFY(!QFile::exists(pathOf(QStringLiteral("refused.csv"))));
        QFile::remove(path);
    }

    // Cancel (its button, or Escape): the old target byte for byte, no
    // temporary file, and the controller says the target is untouched.
    void cancelKeepsTheOldTarget_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel button") << false;
        QTest::newRow("escape") << true;
    }
    void cancelKeepsTheOldTarget() {
        QFETCH(bool, escape);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        ShownReplay shown(c);
        QVERIFY(shown.open(c, largePath_));
        tickAll(shown.link->model);
        const QString target = pathOf(QStringLiteral("kept.csv"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old,contents\n");
        }
        FileDialogAnswer answer(target);
        answer.arm();
        QSignalSpy messages(&c, &Controller::message);
        shown.page->exportReplayCsv();
        QProgressDialog* progress = shown.page->replayCsvProgress();
        QVERIFY(progress != nullptr);
        QPushButton* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        if (escape) {
            QTest::keyClick(progress, Qt::Key_Escape);
        } else {
            cancel->click();
        }
        TOVRIN_TRY_VERIFY(shown.page->replayCsvProgress() == nullptr);
        // On a fast machine the job can write the whole file before the
        // cancel reaches it; that is a finished export, not a cancelled one.
        if (messagesOf(messages) ==
            QStringList{QStringLiteral("所选通道的完整原生采样数据已导出：") + QDir::toNativeSeparators(target)}) {
            QSKIP("the export finished before the cancel reached it");
        }
        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("已取消导出，目标文件未改动")});
        QCOMPARE(contentOf(target), QByteArray("old,contents\n"));
        QCOMPARE(csvFilesIn(dir_.path()), QStringList{QStringLiteral("kept.csv")});
    }

    // The page going while its export runs cancels and waits for it.
    void pageGoesWhileExporting() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        {
            ShownReplay shown(c);
            QVERIFY(shown.open(c, largePath_));
            tickAll(shown.link->model);
            FileDialogAnswer answer(pathOf(QStringLiteral("gone.csv")));
            answer.arm();
            shown.page->exportReplayCsv();
            QVERIFY(shown.page->replayCsvProgress() != nullptr);
        }
        // On a fast machine the job can finish before the page goes.
        if (csvFilesIn(dir_.path()) == QStringList{QStringLiteral("gone.csv")}) {
            QSKIP("the export finished before the page went");
        }
        QVERIFY(csvFilesIn(dir_.path()).isEmpty());
    }
};

QTEST_MAIN(ReplayExportTest)
#include "test_replay_export.moc"
