// A controller whose engine runs on an InstrumentFake, in a private home with
// its own settings and calibration archive.
#pragma once

#include "controller_rig.h"
#include "instrument_fake.h"
#include "stored_calibration_probe.h"

#include <QSignalSpy>

#include <memory>
#include <vector>

namespace testsupport {

class InstrumentRig {
public:
    explicit InstrumentRig(std::vector<tovrin::ChannelDescriptor> channels) {
        RigOptions options;
        options.makeSource = [this, channels](std::unique_ptr<ScriptedSource>) {
            auto fake = std::make_unique<InstrumentFake>(channels);
            instrument = fake.get();
            return std::unique_ptr<tovrin::DataSource>(std::move(fake));
        };
        rig_ = std::make_unique<ControllerRig>(std::move(options));
        messages = std::make_unique<QSignalSpy>(rig_->controller.get(), &tovrin::desktop::Controller::message);
    }

    tovrin::desktop::Controller& controller() { return *rig_->controller; }
    ControllerRig& rig() { return *rig_; }

    // The engine's entry of the channel (what the controller's list shows
    // after its next reload).
    tovrin::ChannelDescriptor engineChannel(const std::string& id) {
        for (const tovrin::ChannelDescriptor& channel :
             tovrin::desktop::ControllerProbe::engine(controller()).channels()) {
            if (channel.id == id) {
                return channel;
            }
        }
        return {};
    }

    QStringList messageTexts() const {
        QStringList texts;
        for (const QList<QVariant>& arguments : *messages) {
            texts.append(arguments.front().toString());
        }
        return texts;
    }
    QStringList operationErrors() const {
        QStringList reasons;
        for (const QJsonObject& line : rig_->linesOf(QStringLiteral("operation_error"))) {
            reasons.append(line.value(QStringLiteral("reason")).toString());
        }
        return reasons;
    }

    InstrumentFake* instrument = nullptr; // inside the controller's engine
    std::unique_ptr<QSignalSpy> messages;

private:
    std::unique_ptr<ControllerRig> rig_;
};

} // namespace testsupport
