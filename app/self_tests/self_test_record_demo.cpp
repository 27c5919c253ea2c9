// --record-demo: a second of the simulator recorded and replayed. The file is
// opened only once the writer has finished it, and judged once its load has
// ended, so the check never races the writer or the background load.
#include "app/self_tests/self_test_steps.h"

#include "app/launch/exit_codes.h"
#include "app/launch/recording_not_written.h"
#include "app/self_tests/recorded_replay_wait.h"
#include "app/self_tests/self_test_run.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

namespace {

constexpr int kDemoStartRecordingMs = 200;
constexpr int kDemoStopRecordingMs = 1400;
constexpr int kReplayMs = 1800;

} // namespace

void armRecordDemo(SelfTestRun& run, const QString& path) {
    Controller& controller = run.window().controller();
    controller.startPreview();
    run.after(kDemoStartRecordingMs, [&run, &controller, path] {
        if (!controller.startRecording(path)) {
            run.fail(kExitDemoRecordingNotStarted, tr("演示记录未能开始：%1").arg(run.controllerMessage()));
        }
    });
    run.after(kDemoStopRecordingMs, [&controller] { controller.stopRecording(); });
    run.after(kReplayMs, [&run, &controller, path] {
        controller.stopAcquisition();
        auto wait = std::make_shared<RecordedReplayWait>(
            std::make_shared<ControllerProgressView>(controller),
            [&run, path] { return run.window().openRecordingFile(path); }, systemSteadyClock());
        runRecordedReplayWait(&run, std::move(wait), [&run, &controller, path](const RecordedReplay& outcome) {
            if (recordedReplayPassed(outcome)) {
                run.pass(path);
            } else if (outcome.writerFailed) {
                run.fail(kExitRecordingNotWritten,
                         tr("演示记录未能写完：%1").arg(recordingNotWrittenText(controller.snapshot().recording)));
            } else {
                run.fail(kExitDemoReplayNotOpened, tr("演示记录 %1 未能完整重新打开：%2")
                                                       .arg(path, recordedReplayShortfall(outcome)));
            }
        });
    });
}

} // namespace tovrin::desktop
