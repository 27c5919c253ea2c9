// Connecting an instrument: the identity handshake, the firmware gate, the
// identifiers and the reads that describe its channels; and destruction.
#include "sources/vmt620/source.h"

#include "sources/vmt620/device_identifiers.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr double kBridgeExcitationVolts = 5.0;

std::vector<SampleRate> deviceSampleRates() {
    std::vector<SampleRate> rates;
    // Rates are kept as a fraction over 1000, so 60000 millisamples stands for 60 samples per
    // second.
    for (const std::uint32_t msps : kDeviceRatesMsps) {
        rates.push_back(SampleRate{msps, 1000});
    }
    return rates;
}

} // namespace

Source::Source(TransportPtr transport, SerialEndpoint endpoint, bool duplicateUsbIdentity, SteadyClockPtr clock)
    : transport_(std::move(transport)), endpoint_(std::move(endpoint)),
      clock_(clock ? std::move(clock) : systemSteadyClock()) {
    // Both banks read as absent until the instrument says otherwise.
    for (ElectricalTableBank& bank : banks_) {
        // Must happen before connect, whose first configuration read may already consult banks_.
        bank.gain = 32;
        bank.profile = 1;
    }
    if (!transport_) {
        throw std::invalid_argument("VMT620 transport is required");
    }
    // If this throws, the constructor fails and ~Source does not run, so none of its clean-up
    // commands are sent.
    connect(duplicateUsbIdentity);
}

Source::~Source() {
    // Cleared before stopLocked because the stop applies this flag; left on, it would ask for the
    // excitation to stay up.
    keepExcitation_ = false;
    const std::lock_guard guard(lock_);
    stopLocked();
    // Judged by the last configuration read, so an instrument reported as off gets no extra
    // command.
    if (configuration_.excitationOn) {
        try {
            transact(command::switchExcitation, 0);
        } catch (...) {
            // The instrument may already be gone; there is nobody left to tell.
        }
        configuration_.excitationOn = false;
    }
}

// The order matters: the identity gives the version, the version gives features_, and nearly every
// later step branches on features_. Any refusal along the way ends the connection by exception.
void Source::connect(bool duplicateUsbIdentity) {
    identity_ = parseIdentityFrame(transact(command::readIdentity));
    if (identity_.model != "VMT620" || identity_.vendor != "TOVRIN") {
        throw std::runtime_error("设备身份不是 TOVRIN VMT620，连接已取消");
    }
    const std::uint32_t version = firmwareVersionCode(identity_);
    if (!firmwareAccepted(version)) {
        throw std::runtime_error("该固件的数据单位尚未核实，暂不支持采集；支持 0.17.7 至 0.17.19 及 1.0.x");
    }
    features_ = firmwareFeatures(version);
    describeInstrument(
        instrumentDeviceId(endpoint_, identity_.serialNumber, features_.serialSuffixTrim, duplicateUsbIdentity));

    const std::uint8_t protocol = identity_.measurementTypeProtocol;
    // Protocol 0 passes only where the firmware does not require measurement types, 1 is read
    // below, and 2 or higher is refused.
    if (protocol > 1 || (protocol != 1 && features_.measurementTypeRequired)) {
        throw std::runtime_error("VMT620 测量类型协议版本不兼容");
    }
    if (protocol == 1) {
        readMeasurementTypes();
    }

    bridgeChannel_.sensor.id = "unassigned";
    bridgeChannel_.bridgeExcitationVolts = kBridgeExcitationVolts;
    bridgeChannel_.supportedGains =
        features_.fixedGain ? std::vector<std::uint16_t>{32} : std::vector<std::uint16_t>{1, 2, 4, 8, 16, 32};
    bridgeChannel_.supportedRates = deviceSampleRates();

    readConfiguration();
    // An instrument that is already sampling belongs to another session, so it is refused before
    // the sensor and table reads.
    if (configuration_.acquiring) {
        throw std::runtime_error("设备正在采集，请先在原会话停止后重新连接");
    }
    readSensorDescriptor();

    // The banks come first because the voltage channel takes its revision from bank 0's sequence.
    // applyElectricalTables then attaches the matching table and publishes both channels.
    if (features_.electricalTables) {
        readElectricalBanks();
        buildVoltageChannel();
        applyElectricalTables();
    }
    if (features_.portableCalibration) {
        // An instrument without a stored record is normal and leaves portableCalibration_ unset; a
        // damaged or pending record throws and fails the connection.
        if (const auto payload = readPortableCalibration()) {
            portableCalibration_ = decodePortableCalibration(*payload);
        }
    }
}

void Source::describeInstrument(const std::string& deviceId) {
    // The channel, group and clock identifiers all grow from the device id, so two instruments
    // stay apart only as far as their device ids differ.
    bridgeChannel_.id = deviceId + "/ch1";
    bridgeChannel_.name = "AI1";
    bridgeChannel_.deviceId = deviceId;
    bridgeChannel_.deviceName = "VMT620 · " + endpoint_.devicePath + " · SN " + identity_.serialNumber;
    bridgeChannel_.groupId = deviceId + "/adc";
    bridgeChannel_.clockId = deviceId + "/clock";
    bridgeChannel_.input = InputKind::bridge;
    bridgeChannel_.simulated = false;
}

void Source::readMeasurementTypes() {
    const ResponseFrame reply = transact(command::readMeasurementTypes);
    const MeasurementTypeSet types = parseMeasurementTypes(reply, commandSequence_, 0);
    // The current type has to be bridge, though the list of supported types is still passed on in
    // full.
    if (types.current != static_cast<std::uint8_t>(MeasurementType::bridge)) {
        throw std::runtime_error("VMT620 当前测量类型与桥路采样协议不一致");
    }
    ChannelMeasurementTypes measurementTypes;
    measurementTypes.current = MeasurementType::bridge;
    for (const std::uint8_t type : types.supported) {
        measurementTypes.supported.push_back(static_cast<MeasurementType>(type));
    }
    bridgeChannel_.measurementType = std::move(measurementTypes);
}

std::vector<ChannelDescriptor> Source::channels() const {
    // Readers take this mutex instead of lock_, which can be held for a whole exchange with the
    // instrument. They receive a copy that later updates do not change.
    const std::lock_guard guard(channelsMutex_);
    return publishedChannels_;
}

void Source::publishChannels() {
    // The new list is built before the mutex is taken, so readers wait only for the move.
    std::vector<ChannelDescriptor> channels{bridgeChannel_};
    if (features_.electricalTables) {
        channels.push_back(voltageChannel_);
    }
    const std::lock_guard guard(channelsMutex_);
    publishedChannels_ = std::move(channels);
}

} // namespace tovrin::vmt620
