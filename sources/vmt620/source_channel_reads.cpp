// Reading the instrument's configuration, sensor nameplate and electrical
// tables into the channels it publishes.
#include "sources/vmt620/source.h"

#include "core/calibration.h"
#include "core/units.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr const char* kElectricalRevisionPrefix = "firmware-electrical-v1/";

// Bank 0 serves the chopped rates below 60 samples per second, bank 1 the rest.
std::size_t tableBankFor(const SampleRate& rate) {
    return sampleRateHz(rate) < 60.0 ? 0 : 1;
}

} // namespace

// Both branches end in refreshBridgeScale, so a successful read also publishes the channels. It
// relies on features_, which connect must have set before.
void Source::readConfiguration() {
    configuration_ = parseAcquisitionConfig(transact(command::readConfiguration));
    // A zero rate or gain is refused before the bridge channel is touched, so the published
    // channels stay as they were. configuration_ already holds the refused reply at this point.
    if (configuration_.rateMsps == 0 || configuration_.gain == 0) {
        throw std::runtime_error(configuration_.adcReady
                                     ? "VMT620 返回无效采集配置"
                                     : "VMT620 ADC未就绪，返回无效采集配置；请检查ADS1263通信和供电");
    }
    bridgeChannel_.rate = SampleRate{configuration_.rateMsps, 1000};
    bridgeChannel_.gain = configuration_.gain;
    bridgeChannel_.sixWire = configuration_.sixWire;
    if (features_.electricalTables) {
        applyElectricalTables();
    } else {
        refreshBridgeScale();
    }
}

void Source::readSensorDescriptor() {
    sensor_ = parseSensorDescriptor(transact(command::readSensorDescriptor));
    SensorInfo& sensor = bridgeChannel_.sensor;
    BridgeSettings settings;
    settings.unitCode = sensor_.unitCode;
    // The nameplate holds sensitivity in millionths and range in thousandths: a stored 2000000
    // becomes 2.0 mV/V, and 100000 becomes a range of 100.
    settings.sensitivityMvPerV = static_cast<double>(sensor_.sensitivity) / 1'000'000.0;
    settings.range = static_cast<double>(sensor_.range) / 1000.0;
    settings.valid = sensor_.configured;
    sensor.bridgeSettings = settings;
    sensor.direction = sensor_.direction;
    // Serial 0 means that none is set. The text "unknown" matters beyond display, because
    // checkPortableConditions compares it with the identity in a calibration record.
    sensor.serial = sensor_.serial == 0 ? "unknown" : std::to_string(sensor_.serial);
    const std::optional<UnitInfo> unit = deviceUnitInfo(sensor_.unitCode);
    // An unconfigured sensor or a unit code without an entry falls back to "count".
    sensor.unit = sensor_.configured && unit ? std::string(unit->symbol) : "count";
    sensor.name = sensor_.configured ? "手动配置传感器" : "未设置传感器参数";
    // The sensor is an input to both kinds of bridge scale, so a new nameplate needs a new scale.
    refreshBridgeScale();
}

ElectricalTableBank Source::readElectricalTable(std::uint8_t bank) {
    if (!features_.electricalTables || bank > 1 || streaming_) {
        throw std::logic_error("请停止采样；设备电气表需要固件0.17.11或0.17.12");
    }
    ElectricalTableBank table = parseElectricalTable(transact(command::readElectricalTable, bank));
    // The reply names its own bank, which guards against filing one bank's table under the other.
    if (table.bank != bank) {
        throw std::runtime_error("电气表读回组号不一致");
    }
    return table;
}

void Source::readElectricalBanks() {
    ElectricalTableBank bank0 = readElectricalTable(0);
    ElectricalTableBank bank1 = readElectricalTable(1);
    // The banks arrive in two separate exchanges. Equal sequence numbers tie them to one stored
    // set, and banks_ is replaced only after this check, so a mismatch keeps the earlier pair.
    if (bank0.sequence != bank1.sequence) {
        throw std::runtime_error("设备电气标定双组序号不一致");
    }
    banks_ = {std::move(bank0), std::move(bank1)};
    if (banks_[0].present) {
        validateElectricalBanks(banks_[0], banks_[1]);
    }
}

void Source::buildVoltageChannel() {
    // Starting from a copy gives this channel the bridge channel's device, group, clock and
    // supported rates. The bridge channel must therefore be fully described before this runs; the
    // fields that differ are overwritten below.
    ChannelDescriptor voltage = bridgeChannel_;
    voltage.id = bridgeChannel_.id + kVoltageChannelSuffix;
    voltage.name = "固件校准电压";
    voltage.calculated = true;
    voltage.deviceCalculated = true;
    voltage.deviceElectricalByChop = features_.chopSelection;

    SensorInfo sensor;
    sensor.id = "firmware-electrical";
    sensor.name = "设备电气标定";
    sensor.serial = identity_.serialNumber;
    sensor.unit = "µV";
    voltage.sensor = std::move(sensor);

    ChannelScale scale;
    scale.revision = kElectricalRevisionPrefix + std::to_string(banks_[0].sequence);
    // With µV as the unit, the factor turns a raw 2500 into 2.5 µV.
    scale.factor = 0.001;
    scale.valid = true;
    voltage.scale = std::move(scale);
    voltage.measurementType.reset();
    voltageChannel_ = std::move(voltage);
}

// Brings the voltage channel in line with the bridge channel's rate and the banks. While
// connecting it runs first through readConfiguration, when both banks still read as absent, and
// again once they are loaded.
void Source::applyElectricalTables() {
    voltageChannel_.rate = bridgeChannel_.rate;
    voltageChannel_.gain = bridgeChannel_.gain;
    voltageChannel_.sixWire = bridgeChannel_.sixWire;
    voltageChannel_.electricalChopPair = banks_[0].present && banks_[1].present;
    const ElectricalTableBank& bank = banks_[tableBankFor(bridgeChannel_.rate)];
    // Cleared first because a rate change can select a bank that is absent; otherwise the table of
    // the previous rate would stay attached.
    voltageChannel_.deviceElectrical.reset();
    if (bank.present) {
        DeviceElectricalTable table;
        table.sequence = bank.sequence;
        table.profile = bank.profile;
        table.rateMsps = bank.rateMsps;
        table.gain = bank.gain;
        table.chop = bank.chop;
        for (const auto& [code, nanovolts] : bank.points) {
            // Codes are stored in 1/256 steps and voltages in nanovolts, so the pair 25600 and
            // 5000 becomes 100.0 and 5.0 µV.
            table.points.emplace_back(code / 256.0, nanovolts / 1000.0);
        }
        voltageChannel_.deviceElectrical = std::move(table);
        voltageChannel_.scale.revision = kElectricalRevisionPrefix + std::to_string(bank.sequence);
    }
    refreshBridgeScale();
}

void Source::refreshBridgeScale() {
    const InputConfiguration input{bridgeChannel_.rate, bridgeChannel_.gain, bridgeChannel_.sixWire};
    const std::optional<DeviceElectricalTable>& table = voltageChannel_.deviceElectrical;
    // The electrical scale needs a table with at least two points taken at the gain now in use. If
    // the gain has changed since, the ratiometric scale takes over. The table is read from the
    // voltage channel, so applyElectricalTables has to set it before calling here.
    const bool electrical = features_.electricalTables && table && table->points.size() > 1 &&
                            table->gain == bridgeChannel_.gain;
    bridgeChannel_.scale = electrical ? electricalScale(input, bridgeChannel_.sensor,
                                                        bridgeChannel_.bridgeExcitationVolts.value_or(5.0))
                                      : ratiometricScale(input, bridgeChannel_.sensor);
    // Every change of the channels ends here.
    publishChannels();
}

} // namespace tovrin::vmt620
