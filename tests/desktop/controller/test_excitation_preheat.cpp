// Switching the excitation preheat: only on sources that can, stored in the
// settings, announced, and allowed while acquiring.
#include "controller_rig.h"
#include "desktop/controller/settings_keys.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::Controller;

namespace {

// A scripted source whose instruments can keep their excitation on.
class PreheatSource final : public tovrin::DataSource {
public:
    // Shared by the test and the source: the source is moved into the rig, so the test keeps this
    // handle to set the device's behaviour beforehand and to read the outcome.
    struct State {
        bool supported = true;
        bool on = false;
        bool refusing = false;
    };

    // Takes over the inner source. Calls that have nothing to do with preheat are passed on to it
    // unchanged.
    PreheatSource(std::unique_ptr<ScriptedSource> inner, std::shared_ptr<State> state)
        : inner_(std::move(inner)), state_(std::move(state)) {}

    std::vector<tovrin::ChannelDescriptor> channels() const override { return inner_->channels(); }
    void configureInput(const std::string& id, const tovrin::InputConfiguration& c) override {
        inner_->configureInput(id, c);
    }
    bool supportsExcitationPreheat() const override { return state_->supported; }
    bool excitationPreheat() const override { return state_->on; }
    // A refusal throws before the state is touched, so a refused switch leaves the excitation as
    // it was.
    void setExcitationPreheat(bool enabled) override {
        if (state_->refusing) {
            throw std::runtime_error("设备未响应");
        }
        state_->on = enabled;
    }
    void start() override { inner_->start(); }
    std::vector<tovrin::SampleBlockPtr> read() override { return inner_->read(); }
    void stop() override { inner_->stop(); }

private:
    std::unique_ptr<ScriptedSource> inner_;
    std::shared_ptr<State> state_;
};

} // namespace

// Each row builds a new rig, tries one switch and checks that the return value, the device state,
// the message, the log and the stored setting agree.
class ExcitationPreheatTest : public QObject {
    Q_OBJECT

private slots:
    void switching_data() {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("refusing");
        QTest::addColumn<bool>("acquiring");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("shown"); // empty: nothing shown
        QTest::newRow("on") << true << false << false << true << "已开启激励预热；停采与标定期间将保持激励不断电。";
        QTest::newRow("off") << true << false << false << false << "已关闭激励预热。";
        QTest::newRow("on while acquiring") << true << false << true << true
                                            << "已开启激励预热；停采与标定期间将保持激励不断电。";
        // Without support the switch fails silently; a refusing device, in the next row, has its
        // exception text shown as the message.
        QTest::newRow("not supported") << false << false << false << true << "";
        QTest::newRow("device refuses") << true << true << false << true << "设备未响应";
    }
    void switching() {
        QFETCH(bool, supported);
        QFETCH(bool, refusing);
        QFETCH(bool, acquiring);
        QFETCH(bool, on);
        QFETCH(QString, shown);
        PrivateHome home;
        // Starting from empty settings lets the check at the end tell whether this switch stored
        // the value.
        PrivateStorage::clearSettings();
        auto state = std::make_shared<PreheatSource::State>();
        state->supported = supported;
        state->refusing = refusing;
        // The device starts in the opposite state, so a successful switch is a visible change. In
        // the row "off" it starts on and must end off.
        state->on = !on;
        RigOptions options;
        // The lambda holds its own reference to the state, so the source built later sees the same
        // object as the test.
        options.makeSource = [state](std::unique_ptr<ScriptedSource> inner) {
            return std::make_unique<PreheatSource>(std::move(inner), state);
        };
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        if (acquiring) {
            QVERIFY(rig.startPreview());
        }
        // Created after the preview has started, so that messages from the start are not counted.
        QSignalSpy messages(&c, &Controller::message);
        const bool switched = c.setExcitationPreheat(on);
        const bool expected = supported && !refusing;
        QCOMPARE(switched, expected);
        QCOMPARE(c.supportsExcitationPreheat(), supported);
        // A failed switch must leave the opposite value set above.
        QCOMPARE(state->on, expected ? on : !on);
        QCOMPARE(messages.size(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty()) {
            QCOMPARE(messages.front().front().toString(), shown);
        }
        // Only the device's refusal is logged as an error; missing support returns false without a
        // log line.
        QCOMPARE(rig.linesOf("operation_error").size(), refusing ? 1 : 0);
        const QVariant stored =
            tovrin::desktop::applicationSettings().value(tovrin::desktop::kExcitationPreheatKey.toString());
        // A missing key reads as an invalid QVariant, so a failed switch must leave nothing in the
        // settings.
        QCOMPARE(stored.isValid(), expected);
        if (expected) {
            QCOMPARE(stored.toBool(), on);
        }
        if (acquiring) {
            rig.stopPreview();
        }
    }
};

QTEST_GUILESS_MAIN(ExcitationPreheatTest)
#include "test_excitation_preheat.moc"
