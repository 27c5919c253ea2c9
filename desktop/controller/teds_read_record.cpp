/*
 * Derives everything the controller reports about a TEDS read from the read result alone:
 * validity, signature, status text, log entry and notice. The functions hold no state and do not
 * check validity themselves, so a caller that needs a usable read has to ask for that first.
 */
#include "desktop/controller/teds_read_record.h"

#include "core/translation.h"
#include "core/units.h"
#include "sources/vmt620/hex_text.h"

namespace tovrin::desktop {

bool isValidTedsRead(const vmt620::TedsReadResult& read) {
    return read.received && read.status == 0;
}

// Serial 12 with the bytes 0x0A 0xFF gives "12:0aff". The colon keeps the decimal digits from
// running into the hexadecimal ones.
std::string tedsSignature(const vmt620::TedsReadResult& read) {
    return std::to_string(read.serialNumber) + ":" + vmt620::toHex(read.image.data(), read.image.size());
}

QString tedsStatusText(std::uint8_t status) {
    switch (status) {
    case 1: return desktop::tr("1-Wire 通信失败");
    case 2: return desktop::tr("未检测到 TEDS 芯片（可能未接传感器或传感器不带 TEDS）");
    case 3: return desktop::tr("TEDS 存储区为空");
    case 4: return desktop::tr("Basic TEDS 字段无效");
    case 5: return desktop::tr("TEDS 厂商 ID 超出有效范围");
    case 6: return desktop::tr("1-Wire ROM CRC8 校验失败");
    case 7: return desktop::tr("不支持的 1-Wire 芯片类型");
    default: return desktop::tr("状态码 %1").arg(status);
    }
}

QJsonObject tedsLogRecord(const std::string& channelId, const vmt620::TedsReadResult& read) {
    // As text the serial keeps all its digits, even for a JSON reader that holds numbers as
    // doubles.
    return {{QStringLiteral("channel"), QString::fromStdString(channelId)},
            {QStringLiteral("status"), read.status},
            {QStringLiteral("serial"), QString::number(read.serialNumber)},
            {QStringLiteral("templateId"), read.templateId},
            {QStringLiteral("hasTemplate"), read.record.has_value()},
            {QStringLiteral("rawBytes"), static_cast<qint64>(read.image.size())}};
}

QString fillTedsNameplateNotice(const QString& pattern, const vmt620::TedsReadResult& read) {
    // A read without a decoded record falls back to a default-constructed one, so the notice then
    // shows default figures instead of failing.
    const vmt620::TedsRecord record = read.record.value_or(vmt620::TedsRecord{});
    const std::optional<UnitInfo> unit = deviceUnitInfo(record.unitCode);
    const QString symbol = unit ? QString::fromUtf8(unit->symbol.data(), static_cast<qsizetype>(unit->symbol.size()))
                                : QString();
    // Each arg call fills the lowest-numbered marker left, so the order of the calls must follow
    // %1 to %4. The last call fills two markers in one pass, so the full-scale text is not
    // searched for markers again.
    return pattern.arg(read.serialNumber)
        .arg(record.sensitivityMvPerV, 0, 'f', 4)
        .arg(QString::number(record.fullScale, 'g', 6), symbol);
}

} // namespace tovrin::desktop
