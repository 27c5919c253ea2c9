// Storing a calibration record in the instrument's portable-calibration area,
// under the conditions it was made with, and reading it back byte for byte.
#include "sources/vmt620/source.h"

#include "sources/vmt620/device_crc32.h"
#include "sources/vmt620/wire_bytes.h"

#include <chrono>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kChunkBytes = 8;
// The instrument needs this long after the commit before the area reads back.
constexpr auto kCommitSettle = 50ms;
constexpr std::string_view kMultipointRevision = "multipoint/";

// The doubles are compared exactly, so even a last-digit difference counts as a different sensor
// setting.
bool sameBridgeSettings(const BridgeSettings& a, const BridgeSettings& b) {
    return a.unitCode == b.unitCode && a.sensitivityMvPerV == b.sensitivityMvPerV && a.range == b.range &&
           a.valid == b.valid;
}

} // namespace

void Source::savePortableCalibration(const PortableCalibration& calibration) {
    if (!features_.portableCalibration) {
        DataSource::savePortableCalibration(calibration);
        return;
    }
    if (streaming_) {
        throw std::logic_error("Stop acquisition before saving portable calibration");
    }
    // Encoding and the condition check come before the try block. If either throws, nothing has
    // been sent and the cached record stays valid.
    const PortableCalibrationPayload payload = encodePortableCalibration(calibration);
    if (calibration.conditionsBound == 1) {
        checkPortableConditions(calibration);
    }
    try {
        writePortablePayload(payload);
    } catch (...) {
        // After a failed write, a readback mismatch included, it is unknown what the instrument
        // holds, so the cached record is dropped. The abort may fail too, and its error is
        // swallowed in favour of the first.
        portableCalibration_.reset();
        try {
            transact(command::abortPortableWrite);
        } catch (...) {
        }
        throw;
    }
}

// The sensor is matched by the texts as written: a sensor without a serial
// number is "unknown" on both sides.
void Source::checkPortableConditions(const PortableCalibration& calibration) const {
    const SensorInfo& sensor = bridgeChannel_.sensor;
    const bool sensorMatches = calibration.sensorIdentity == sensor.serial ||
                               (tedsSerialText_ && calibration.sensorIdentity == *tedsSerialText_);
    // A revision such as "multipoint/7" skips the comparison of bridge settings below; all the
    // other conditions still apply to it.
    const bool multipoint = calibration.revision.size() >= kMultipointRevision.size() &&
                            calibration.revision.starts_with(kMultipointRevision);
    bool matches = sensorMatches;
    if (!multipoint) {
        // A sensor without bridge settings counts as a mismatch for such a record.
        matches = matches && sensor.bridgeSettings &&
                  sameBridgeSettings(*sensor.bridgeSettings, calibration.bridgeSettings);
    }
    // Both electrical banks must be present. Comparing with bank 0's sequence is enough, because
    // readElectricalBanks refuses banks whose sequences differ.
    matches = matches && calibration.sensorDirection == sensor.direction &&
              calibration.gain == bridgeChannel_.gain && calibration.sixWire == bridgeChannel_.sixWire &&
              voltageChannel_.electricalChopPair && calibration.tableSequence == banks_[0].sequence;
    if (!matches) {
        throw std::invalid_argument("Portable calibration conditions differ from the instrument");
    }
}

void Source::writePortablePayload(const PortableCalibrationPayload& payload) {
    // The CRC of the whole payload is announced before any data follows.
    transact(command::beginPortableWrite, 1, deviceCrc32(payload.data(), payload.size()));
    for (std::uint32_t chunk = 0; chunk < payload.size() / kChunkBytes; ++chunk) {
        const std::size_t at = chunk * kChunkBytes;
        // Each command carries its chunk number and eight bytes as two words: chunk 2 sends the
        // words at bytes 16 and 20.
        transact(command::portableChunk, chunk, readU32(payload, at), readU32(payload, at + 4));
    }
    transact(command::commitPortable);
    // The wait has to come before the readback, because checkedPage throws on a pending commit and
    // does not retry.
    clock_->sleepFor(kCommitSettle);
    const std::optional<PortableCalibrationPayload> stored = readPortableCalibration();
    if (!stored || *stored != payload) {
        throw std::runtime_error("Portable calibration readback mismatch");
    }
    // The cache is decoded from the bytes read back and is set only after they matched the
    // payload.
    portableCalibration_ = decodePortableCalibration(*stored);
}

} // namespace tovrin::vmt620
