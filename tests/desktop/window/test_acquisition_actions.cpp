// The acquisition buttons on the real controller over the simulator:
// starting and stopping the preview, freezing the display, recording to a
// file chosen in the save dialog and opening a recording for replay.
#include "modal_dialog.h"
#include "simulator_window.h"

#include "desktop/controller/controller.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/live_page.h"
#include "desktop/window/recording_file_dialogs.h"
#include "tests/desktop/controller/replay_recordings.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Anchored at both ends, so it has to be given the bare file name and not a path. After the date
// and time come six lowercase hexadecimal digits, the part that tells apart two names from the
// same second.
const QRegularExpression kRecordingName(QStringLiteral(R"(^TOVRIN_\d{8}_\d{6}_[0-9a-f]{6}\.tov$)"));

// Gives null for an unknown name, and the tests use the result without asking, so these object
// names are part of what the window must keep.
QPushButton* button(MainWindow& window, const char* name) {
    return window.findChild<QPushButton*>(QLatin1String(name));
}

// Reached through the live page rather than searched for in the window, so a deck on another page
// cannot be picked up by mistake.
PlotDeck* liveDeck(MainWindow& window) {
    return window.findChild<LivePage*>()->livePlotDeck();
}

// The tests compare positions on this bar: 1 is where a started preview leads and 3 is where an
// opened recording leads. Inserting a tab before them changes the expected numbers.
QTabBar* tabs(MainWindow& window) {
    return window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
}

// The documents folder of the private home "present", "missing" (the window
// makes it) or "blocked" by a file of its name (then the home folder serves);
// the folder that recordings and tasks start in.
QString documentsFolder(const QString& state) {
    // This gives a path and creates nothing. It depends on the private home, so that has to exist
    // first; and the call must come before the window is made, because the window prepares the
    // folder itself.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (state == QLatin1String("present")) {
        QDir().mkpath(documents);
    } else if (state == QLatin1String("blocked")) {
        // A plain file under the folder's name makes creating the folder fail. Opening it for
        // writing is enough to create it, and it is closed on return.
        QFile in(documents);
        if (!in.open(QIODevice::WriteOnly)) {
            qWarning("the documents folder could not be blocked");
        }
        // With the documents path blocked, the window is expected to fall back to the home folder.
        return QDir::homePath();
    }
    // For "missing" the path is returned although nothing is there yet; the window is expected to
    // create it.
    return documents;
}

// An unreadable or absent file gives an empty array, so a comparison with the expected contents
// fails instead of passing by accident.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Accepts the save dialog with the name it offers, or another path.
void acceptSaveDialog(QString* offered, const QString& other = QString()) {
    // The handler runs later, when the dialog opens. The path is therefore captured by value,
    // while the target of the pointer must still exist at that time: callers keep it in a local
    // variable across the click.
    whenModal([offered, other](QDialog& dialog) {
        // The cast is unchecked, so the next modal dialog to open has to be the file dialog.
        auto& files = static_cast<QFileDialog&>(dialog);
        *offered = files.selectedFiles().value(0);
        if (!other.isEmpty()) {
            files.selectFile(other);
        }
        // QFileDialog makes accept() protected, but it is public and virtual in QDialog. Calling
        // it through the base class still runs the file dialog's own checks, such as that for a
        // name already taken.
        static_cast<QDialog&>(files).accept();
    });
}

} // namespace

// Each test builds its own home and then its window, in that order: locals are destroyed in
// reverse, so the window is gone before the home it stores things in. The controller's state
// reaches the checks by refreshing, which is why most actions are followed by refreshUntil instead
// of an immediate comparison.
class AcquisitionActionsTest : public QObject {
    Q_OBJECT

private slots:
    // One click starts the preview and shows the live tab; it keeps running
    // until the next click stops it.
    void previewStartsAndStopsWithOneClick() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        // Starting from another tab makes the move to the live tab visible; otherwise the check of
        // index 1 could pass without any change.
        window->setWorkspace(0);
        QPushButton* primary = button(*window, "primaryAction");
        primary->click();
        QVERIFY(previewWithSamples(c));
        QCOMPARE(tabs(*window)->currentIndex(), 1);
        QCOMPARE(primary->text(), QStringLiteral("停止采集"));
        QVERIFY(primary->isEnabled());

        primary->click();
        // The click asks for the stop, and the snapshot reports it after a later refresh. The
        // button's text is compared only then.
        QVERIFY(refreshUntil(c, [&] { return !c.snapshot().running; }));
        QCOMPARE(primary->text(), QStringLiteral("开始预览"));
        QVERIFY(primary->isEnabled());
    }

    // A preview started outside the button (the calibration panel, a
    // self-test) is stopped by it, even while a nameplate edit waits to be
    // saved: waiting settings hold back only starting.
    void previewStartedElsewhereStopsOnClick_data() {
        QTest::addColumn<bool>("draftPending");
        QTest::newRow("nothing pending") << false;
        QTest::newRow("bridge nameplate draft pending") << true;
    }
    void previewStartedElsewhereStopsOnClick() {
        QFETCH(bool, draftPending);
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        QPushButton* primary = button(*window, "primaryAction");
        if (draftPending) {
            auto* sensitivity = window->findChild<QDoubleSpinBox*>(QStringLiteral("sensorSensitivityInput"));
            // A step from the present value is a real change whatever the default is; the next
            // line confirms that it counts as a pending setting.
            sensitivity->setValue(sensitivity->value() + 0.25);
            QVERIFY(window->findChild<ConfigurationPage*>()->hasPendingSettings());
            window->refresh();
            QCOMPARE(primary->text(), QStringLiteral("开始预览"));
            // First shows that the draft does hold back starting. Without this, the enabled button
            // further down would prove nothing.
            QVERIFY(!primary->isEnabled());
        }
        // Starts on the controller directly and so goes round the disabled button, as other parts
        // of the window can.
        QVERIFY(c.startPreview());
        QVERIFY(previewWithSamples(c));
        QCOMPARE(primary->text(), QStringLiteral("停止采集"));
        // The same button now means stopping, and it has to be enabled again although the draft is
        // still unsaved.
        QVERIFY(primary->isEnabled());
        primary->click();
        QVERIFY(refreshUntil(c, [&] { return !c.snapshot().running; }));
    }

    // "恢复" undoes a tare: it can be pressed only while the selected channel
    // reads tared, from the tare until it is restored.
    void restoreFollowsTheTare() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        QPushButton* tare = button(*window, "tareReading");
        QPushButton* restore = button(*window, "grossReading");
        window->refresh();
        // Nothing has been tared yet, so there is nothing to restore; the same is checked again
        // once samples arrive.
        QVERIFY(!restore->isEnabled());

        button(*window, "primaryAction")->click();
        QVERIFY(previewWithSamples(c));
        QVERIFY(tare->isEnabled());
        QVERIFY(!restore->isEnabled());
        tare->click();
        // The button follows the refreshed reading and not the click, so the test refreshes until
        // the tare shows.
        QVERIFY(refreshUntil(c, [&] { return restore->isEnabled(); }));

        restore->click();
        QVERIFY(refreshUntil(c, [&] { return !restore->isEnabled(); }));
        // Restoring ends the tare but not the preview, so the channel can be tared again at once.
        QVERIFY(tare->isEnabled());
    }

    void freezingHoldsThePlotsWhileAcquisitionGoesOn() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        button(*window, "primaryAction")->click();
        QVERIFY(previewWithSamples(c));
        PlotDeck* deck = liveDeck(*window);
        QPushButton* freeze = button(*window, "freezeDisplay");
        QVERIFY(freeze->isEnabled());

        freeze->click();
        // The window's state and the deck each keep whether the display is frozen, and both have
        // to change with a click.
        QVERIFY(window->windowState().displayFrozen);
        QVERIFY(deck->isFrozen());
        QCOMPARE(freeze->text(), QStringLiteral("恢复显示"));
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("显示已冻结，后台采集与记录仍在继续；点击“恢复显示”恢复实时刷新。"));
        // The count at this moment is the mark: a larger one later shows that samples still arrive
        // behind the frozen plots.
        const std::uint64_t samples = c.snapshot().channels.front().samples;
        QVERIFY(refreshUntil(c, [&] { return c.snapshot().channels.front().samples > samples; }));
        // Asked again after those refreshes, because a refresh must not release the plots by
        // itself.
        QVERIFY(deck->isFrozen());
        QVERIFY(c.snapshot().running);

        freeze->click();
        QVERIFY(!window->windowState().displayFrozen);
        QVERIFY(!deck->isFrozen());
        QCOMPARE(freeze->text(), QStringLiteral("冻结显示"));
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("已恢复实时显示。"));
    }

    // While acquisition goes on, the frozen snapshots are built in the
    // background: the plots hold their picture, and a later refresh replaces
    // it with the snapshots; resumed before they come, they never do.
    void frozenSnapshotsComeWithALaterRefresh_data() {
        // Both rows start alike; the second resumes while the snapshots are still awaited and
        // checks that late ones are dropped.
        QTest::addColumn<bool>("resumedFirst");
        QTest::newRow("kept frozen") << false;
        QTest::newRow("resumed before they come") << true;
    }
    void frozenSnapshotsComeWithALaterRefresh() {
        QFETCH(bool, resumedFirst);
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        button(*window, "primaryAction")->click();
        QVERIFY(previewWithSamples(c));
        PlotDeck* deck = liveDeck(*window);
        QPushButton* freeze = button(*window, "freezeDisplay");
        freeze->click();
        QVERIFY(deck->isFrozen());
        // No refresh has happened since the click, so the request is still open here however quick
        // the background work is.
        QVERIFY(deck->awaitsFrozenSnapshots());
        if (resumedFirst) {
            freeze->click();
            QVERIFY(!deck->isFrozen());
            QVERIFY(!deck->awaitsFrozenSnapshots());
        }
        if (resumedFirst) {
            // Past the worker's next iterations, whichever snapshot it had made before.
            std::uint64_t samples = c.snapshot().channels.front().samples;
            // Three rounds, each with a fresh mark: with counts of 1000, 1400 and 1900 the waits
            // end above 1000, above 1400 and above 1900. One round could end on samples the worker
            // had counted before it saw the resume.
            for (int refreshes = 0; refreshes < 3; ++refreshes) {
                QVERIFY(refreshUntil(c, [&] { return c.snapshot().channels.front().samples > samples; }));
                samples = c.snapshot().channels.front().samples;
            }
        } else {
            QVERIFY(refreshUntil(c, [&] { return !deck->awaitsFrozenSnapshots(); }));
        }
        // One comparison for both rows: still frozen when it was kept, still running when it was
        // resumed.
        QCOMPARE(deck->isFrozen(), !resumedFirst);
        QVERIFY(!deck->awaitsFrozenSnapshots());
        // Nothing may be left waiting in the controller, whether the deck took the snapshots or
        // they were dropped; a leftover could turn up in a later freeze.
        QVERIFY(c.takeFrozenSnapshots().empty());
        // The plot shows a curve in either case; exchanging or dropping the snapshots must not
        // empty it.
        QVERIFY(!deck->frameWaveforms().front().waveform->series().front().points.empty());
    }

    // Whichever way the acquisition stops, the plots follow it again.
    void stoppingWhileFrozenResumes_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("stop button") << true;
        QTest::newRow("stopped by the controller") << false;
    }
    void stoppingWhileFrozenResumes() {
        QFETCH(bool, byButton);
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        button(*window, "primaryAction")->click();
        QVERIFY(previewWithSamples(c));
        button(*window, "freezeDisplay")->click();
        QVERIFY(window->windowState().displayFrozen);

        if (byButton) {
            button(*window, "primaryAction")->click();
        } else {
            // Stops behind the window's back, so the window can learn of it just by refreshing.
            c.stopAcquisition();
        }
        QVERIFY(refreshUntil(c, [&] { return !c.snapshot().running; }));
        QVERIFY(!window->windowState().displayFrozen);
        QVERIFY(!liveDeck(*window)->isFrozen());
        QPushButton* freeze = button(*window, "freezeDisplay");
        QCOMPARE(freeze->text(), QStringLiteral("冻结显示"));
        // The button can be checked, so its pressed look has to be reset along with its text.
        // Otherwise the next click would switch the wrong way.
        QVERIFY(!freeze->isChecked());
        // With no acquisition running there is nothing to freeze.
        QVERIFY(!freeze->isEnabled());
    }

    void defaultNamesDifferWithinOneSecond() {
        // One moment is used for both names. Their date and time are therefore equal, and any
        // difference must come from the digits at the end.
        const QDateTime now = QDateTime::currentDateTime();
        const QString first = defaultRecordingName(now);
        const QString second = defaultRecordingName(now);
        QVERIFY2(kRecordingName.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(kRecordingName.match(second).hasMatch(), qPrintable(second));
        // The time in the name is the one passed in, not read again from the clock.
        QVERIFY(first.startsWith(QStringLiteral("TOVRIN_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
        QVERIFY(first != second);
    }

    // The save dialog offers a new name in the documents folder, made when
    // missing (the home folder when it cannot be), where acquisition tasks
    // start too; cancelling it records nothing.
    void saveDialogOffersANewName_data() {
        QTest::addColumn<QString>("documents");
        QTest::newRow("documents folder") << "present";
        QTest::newRow("no documents folder") << "missing";
        QTest::newRow("documents folder cannot be made") << "blocked";
    }
    void saveDialogOffersANewName() {
        QFETCH(QString, documents);
        PrivateWindowHome home;
        // Prepared before the window is built, so the window meets the folder present, missing or
        // blocked as the row says.
        const QString folder = documentsFolder(documents);
        auto window = makeSimulatorWindow();
        auto* taskFolder = window->findChild<QLineEdit*>(QStringLiteral("acquisitionTaskDirectory"));
        QVERIFY(taskFolder != nullptr);
        // The task folder is filled in without any click, which shows that the folder was chosen
        // when the window was made.
        QCOMPARE(taskFolder->text(), folder);
        Controller& c = window->controller();
        button(*window, "primaryAction")->click();
        QVERIFY(previewWithSamples(c));
        // Listed after the window has been built and the preview started, so files from those
        // steps do not count as a trace of the cancelled recording.
        const QStringList before = QDir(folder).entryList(QDir::Files);

        QString offered;
        QString objectName;
        bool savesWithoutReplacing = false;
        // The dialog blocks inside the click below, so what it shows is copied into locals here
        // and compared after it has closed.
        whenModal([&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            offered = files.selectedFiles().value(0);
            objectName = files.objectName();
            // A taken name is refused by the dialog itself, never offered
            // for replacing (see anExistingFileIsNeverReplaced).
            savesWithoutReplacing = files.testOption(QFileDialog::DontConfirmOverwrite) &&
                                    files.acceptMode() == QFileDialog::AcceptSave &&
                                    files.testOption(QFileDialog::DontUseNativeDialog);
            files.reject();
        });
        button(*window, "recordAction")->click();
        QCOMPARE(objectName, QStringLiteral("saveRecordingDialog"));
        QVERIFY(savesWithoutReplacing);
        // Both sides are made absolute first, so a different way of writing the same folder does
        // not fail the test.
        QCOMPARE(QFileInfo(offered).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY2(kRecordingName.match(QFileInfo(offered).fileName()).hasMatch(), qPrintable(offered));

        // Refreshed once more before asking, so that a recording started in spite of the cancel
        // would show in the snapshot.
        c.refreshAcquisition();
        QCOMPARE(c.snapshot().recording.state, RecordingWriter::State::Idle);
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    }

    void recordingStopsIntoACompleteFile() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        button(*window, "primaryAction")->click();
        QVERIFY(previewWithSamples(c));
        QPushButton* record = button(*window, "recordAction");

        QString path;
        acceptSaveDialog(&path);
        record->click();
        // The file is opened after the dialog closes, so the test waits for the recording state
        // before it looks at the button.
        QVERIFY(refreshUntil(c, [&] { return c.snapshot().recording.state == RecordingWriter::State::Recording; }));
        QCOMPARE(record->text(), QStringLiteral("■ 停止记录"));
        const std::uint64_t samples = c.snapshot().channels.front().samples;
        // Waits for more than 2000 further samples: from a mark of 5000 it goes on at 7001 or
        // later. The file then holds real data and not just its beginning.
        QVERIFY(refreshUntil(c, [&] { return c.snapshot().channels.front().samples > samples + 2000; }));

        record->click();
        // The file is not opened for replay until the recording is reported as finished.
        QVERIFY(refreshUntil(c, [&] { return c.snapshot().recording.state == RecordingWriter::State::Finished; }));
        QCOMPARE(record->text(), QStringLiteral("● 开始记录"));
        // Ending the recording leaves the preview running, so it needs a stop of its own.
        button(*window, "primaryAction")->click();
        QVERIFY(refreshUntil(c, [&] { return !c.snapshot().running; }));

        QVERIFY(window->openRecordingFile(path));
        // Loading goes on in the background; finishReplayLoad comes after it has ended, and the
        // replay is examined after that.
        QVERIFY(refreshUntil(c, [&] { return !c.replayLoadProgress().loading; }));
        c.finishReplayLoad();
        // Complete means that the stopped recording was closed properly; the channels show that it
        // also holds something to replay.
        QVERIFY(c.replayComplete());
        QVERIFY(!c.replayChannels().empty());
    }

    // While it records, the status line names the file being written, its
    // size so far and how long it has run; once saved it says so, and the
    // status bar says where the file is.
    void theStatusLineFollowsTheRecording() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        button(*window, "primaryAction")->click();
        QVERIFY(previewWithSamples(c));
        auto* line = window->findChild<QLabel*>(QStringLiteral("sessionStatus"));
        QVERIFY(line->text().contains(QStringLiteral("  ·  未记录  ·  ")));

        QString path;
        acceptSaveDialog(&path);
        button(*window, "recordAction")->click();
        const QString name = QFileInfo(path).fileName();
        // The name is escaped because its dot would otherwise match any character. Group 1 is the
        // size, 2 its unit and 3 the seconds: "12.5 KB · 0.8 秒" gives 12.5 and 0.8.
        const QRegularExpression running(QStringLiteral("  ·  记录中：%1 · ([0-9.]+) (B|KB|MB) · ([0-9.]+) 秒  ·  ")
                                             .arg(QRegularExpression::escape(name)));
        // The first lines may still show zero, so the test refreshes until both size and time are
        // above it.
        QVERIFY(refreshUntil(c, [&] {
            const QRegularExpressionMatch match = running.match(line->text());
            return match.hasMatch() && match.captured(1).toDouble() > 0.0 && match.captured(3).toDouble() > 0.0;
        }));

        button(*window, "recordAction")->click();
        QVERIFY(refreshUntil(c, [&] { return c.snapshot().recording.state == RecordingWriter::State::Finished; }));
        QVERIFY2(line->text().contains(QStringLiteral("  ·  记录已保存  ·  ")), qPrintable(line->text()));
        // The status bar gives the full path with the separators of the platform, while the status
        // line above shows just that it was saved.
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("记录已保存：") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    }

    // A recording never replaces a file: the dialog refuses a name that is
    // taken, says why in the window's language and stays open for another
    // name. The earlier file keeps its contents and the recording goes into
    // the name chosen next.
    void anExistingFileIsNeverReplaced() {
        PrivateWindowHome home;
        const QString folder = documentsFolder(QStringLiteral("present"));
        const QString existing = QDir(folder).filePath(QStringLiteral("earlier.tov"));
        const QString fresh = QDir(folder).filePath(QStringLiteral("later.tov"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier measurement");
        // Closed before the window opens, so the contents are on disk and can be compared byte for
        // byte later.
        file.close();
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        button(*window, "primaryAction")->click();
        QVERIFY(previewWithSamples(c));

        QString refusal;
        qsizetype refusalChoices = 0;
        bool keptOpen = false;
        whenModal([&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            // Registered before accept() is called, since the refusal box opens inside that call
            // and blocks it until the box is closed.
            whenModal([&](QDialog& question) {
                auto& box = static_cast<QMessageBox&>(question);
                refusal = box.text();
                refusalChoices = box.buttons().size();
                // Closes the box with the first button it has; that there is no other is checked
                // below through the number of buttons.
                box.buttons().constFirst()->click();
            });
            files.selectFile(existing);
            static_cast<QDialog&>(files).accept();
            // Read right after the refused accept(), before the second name is chosen. If the
            // dialog had closed, the later accept() would hide that.
            keptOpen = files.isVisible();
            files.selectFile(fresh);
            static_cast<QDialog&>(files).accept();
        });
        button(*window, "recordAction")->click();

        QCOMPARE(refusal, QStringLiteral("“earlier.tov”已存在。记录不会覆盖已有文件，请换一个文件名。"));
        QCOMPARE(refusalChoices, qsizetype(1)); // no offer to replace it
        QVERIFY(keptOpen);
        QVERIFY(refreshUntil(c, [&] { return c.snapshot().recording.state == RecordingWriter::State::Recording; }));
        // The recording must go to the second name; the refused one must not linger as the target.
        QCOMPARE(QString::fromStdString(c.snapshot().recording.path), fresh);
        // Compared while recording and again after it has finished, as the file could be harmed
        // when opening or when closing.
        QCOMPARE(contentsOf(existing), QByteArray("an earlier measurement"));
        button(*window, "recordAction")->click();
        QVERIFY(refreshUntil(c, [&] { return c.snapshot().recording.state == RecordingWriter::State::Finished; }));
        QCOMPARE(contentsOf(existing), QByteArray("an earlier measurement"));
        QVERIFY(contentsOf(fresh).size() > 0);

        // A name taken after the dialog closed is refused by the controller
        // in the same words.
        QVERIFY(!c.startRecording(existing));
        // Here no dialog is involved: the controller refuses on its own, and the status bar must
        // carry the text that the box showed.
        QCOMPARE(window->statusBar()->currentMessage(), refusal);
        QCOMPARE(contentsOf(existing), QByteArray("an earlier measurement"));
    }

    // A recording opens in the replay tab; a file the controller refuses,
    // or a cancelled dialog, keeps the tab.
    void openDialogOpensForReplay_data() {
        QTest::addColumn<QString>("documents");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("tab");
        // The last column is the tab expected afterwards: 3 for a file that opens, and 1, where
        // the window already is, for the other rows.
        QTest::newRow("recording") << "present" << "recording" << 3;
        QTest::newRow("not a recording") << "present" << "text" << 1;
        QTest::newRow("cancelled, no documents folder") << "missing" << "" << 1;
    }
    void openDialogOpensForReplay() {
        QFETCH(QString, documents);
        QFETCH(QString, content);
        QFETCH(int, tab);
        PrivateWindowHome home;
        const QString folder = documentsFolder(documents);
        const QString path = QDir(folder).filePath(QStringLiteral("run.tov"));
        if (content == QStringLiteral("recording")) {
            writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 200)});
        } else if (content == QStringLiteral("text")) {
            // The file has the extension of a recording, so it can be refused only for what it
            // contains.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a recording");
        }
        auto window = makeSimulatorWindow();
        QString objectName;
        QString startFolder;
        whenModal([&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            objectName = files.objectName();
            // Read before anything is selected, because selecting a path can move the dialog to
            // another folder.
            startFolder = files.directory().absolutePath();
            if (content.isEmpty()) {
                files.reject();
                // Without this return, a cancelled dialog would go on to select and accept the
                // path.
                return;
            }
            files.selectFile(path);
            static_cast<QDialog&>(files).accept();
        });
        window->findChild<QPushButton*>(QStringLiteral("openRecording"))->click();
        QCOMPARE(objectName, QStringLiteral("openRecordingDialog"));
        QCOMPARE(startFolder, QDir(folder).absolutePath());
        QCOMPARE(tabs(*window)->currentIndex(), tab);
        // The controller remembers a path only for the file it took; after a refusal or a cancel
        // it has to be empty.
        QCOMPARE(window->controller().replayPath(), tab == 3 ? path : QString());
    }
};

// Supplies main() with the application object that the widgets need. The moc output follows
// because the test class is declared in this source file.
QTEST_MAIN(AcquisitionActionsTest)
#include "test_acquisition_actions.moc"
