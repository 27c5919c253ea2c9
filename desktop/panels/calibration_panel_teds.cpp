// The TEDS card: what the last read of the sensor's electronic nameplate
// found, the banner of an applied TEDS nameplate and the raw bytes. The texts
// are built again only when the read or the channel they describe changed.

#include "desktop/panels/calibration_panel.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_updates.h"
#include "sources/vmt620/teds_names.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace tovrin::desktop {

namespace {

// Limits the display alone; the text then adds the full size of the image.
constexpr std::size_t kShownRawBytes = 128;
constexpr std::uint8_t kLastBridgeType = 2; // TEDS bridge types run 0 to 2; 255 none
// A channel scale carrying this revision came from the TEDS nameplate. The card and the banner
// both recognize an applied nameplate by it.
const std::string kTedsTemplateRevision = "teds-template33-v1";

// A record field newly shown on the card has to be added to both lists; otherwise a change in that
// field alone would leave the old text standing.
bool sameRecord(const vmt620::TedsRecord& a, const vmt620::TedsRecord& b) {
    return std::tie(a.valid, a.unitCode, a.physicalMin, a.physicalMax, a.sensitivityMvPerV, a.bridgeType,
                    a.bridgeImpedanceOhms, a.excitationNominalVolts, a.excitationMinVolts, a.excitationMaxVolts,
                    a.calibrationDate, a.calibrationInitials, a.calibrationPeriodDays, a.userText, a.manufacturerText,
                    a.modelText) ==
           std::tie(b.valid, b.unitCode, b.physicalMin, b.physicalMax, b.sensitivityMvPerV, b.bridgeType,
                    b.bridgeImpedanceOhms, b.excitationNominalVolts, b.excitationMinVolts, b.excitationMaxVolts,
                    b.calibrationDate, b.calibrationInitials, b.calibrationPeriodDays, b.userText, b.manufacturerText,
                    b.modelText);
}

// Equal in everything the card shows.
bool sameRead(const std::optional<vmt620::TedsReadResult>& a, const std::optional<vmt620::TedsReadResult>& b) {
    // Two missing reads are equal; a missing one and a present one are not.
    if (!a || !b) {
        return a.has_value() == b.has_value();
    }
    const bool sameHead =
        std::tie(a->received, a->status, a->familyCode, a->templateId, a->manufacturerId, a->modelNumber,
                 a->versionLetter, a->versionNumber, a->romCrcValid, a->serialNumber, a->templateText, a->image) ==
        std::tie(b->received, b->status, b->familyCode, b->templateId, b->manufacturerId, b->modelNumber,
                 b->versionLetter, b->versionNumber, b->romCrcValid, b->serialNumber, b->templateText, b->image);
    if (!sameHead || a->record.has_value() != b->record.has_value()) {
        return false;
    }
    // Both records exist here or neither does, so testing one is enough.
    return !a->record || sameRecord(*a->record, *b->record);
}

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// An empty image gives empty text, which refreshTedsCard takes as the sign to hide the raw data
// and its button.
QString rawBytesText(const std::vector<std::uint8_t>& image) {
    if (image.empty()) {
        return {};
    }
    QStringList bytes;
    const std::size_t shown = std::min(image.size(), kShownRawBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        // Two hex digits padded with zero, so 10 becomes 0A.
        bytes.append(QStringLiteral("%1").arg(image[i], 2, 16, QLatin1Char('0')).toUpper());
    }
    QString text = tr("原始数据：%1").arg(bytes.join(QLatin1Char(' ')));
    // An image of 200 bytes shows the first 128, then an ellipsis and (200 B).
    if (image.size() > kShownRawBytes) {
        text += tr(" … (%1 B)").arg(image.size());
    }
    return text;
}

// A status without its own text shows its number. That includes 0, which gets here when nothing
// was received.
QString statusText(std::uint8_t status) {
    switch (status) {
    case 1: return tr("1-Wire 通信失败");
    case 2: return tr("未检测到 TEDS 芯片（可能未接传感器或传感器不带 TEDS）");
    case 3: return tr("TEDS 存储区为空");
    case 4: return tr("Basic TEDS 字段无效");
    case 5: return tr("TEDS 厂商 ID 超出有效范围");
    case 6: return tr("1-Wire ROM CRC8 校验失败");
    case 7: return tr("不支持的 1-Wire 芯片类型");
    default: return tr("状态码 %1").arg(status);
    }
}

QString bridgeName(std::uint8_t bridgeType) {
    return translateRuntimeText(fromStd(vmt620::bridgeTypeName(bridgeType)));
}

// Builds the text for a successful read. Identity and chip lines are present in any case,
// sensitivity, bridge and calibration lines need a valid record, and the closing notes need a
// channel.
QString readLines(const vmt620::TedsReadResult& read, const ChannelDescriptor* channel) {
    const std::optional<vmt620::TedsRecord>& record = read.record;
    const bool decoded = record && record->valid;
    QStringList lines;
    // A name written in the record goes before the one looked up by ID.
    const QString manufacturer = decoded && !record->manufacturerText.empty()
                                     ? fromStd(record->manufacturerText)
                                     : translateRuntimeText(fromStd(vmt620::tedsManufacturerName(read.manufacturerId)));
    const QString model = decoded && !record->modelText.empty()
                              ? QStringLiteral("%1 (#%2)").arg(fromStd(record->modelText)).arg(read.modelNumber)
                              : QString::number(read.modelNumber);
    const QString version =
        (read.versionLetter != 0 ? QString(QChar::fromLatin1(read.versionLetter)) : QString()) +
        QString::number(read.versionNumber);
    // Each arg call fills the lowest markers still left, so the calls must follow the order of %1
    // to %4.
    lines.append(tr("厂商：%1（ID %2）　型号：%3　版本：%4").arg(manufacturer).arg(read.manufacturerId).arg(model, version));
    const QString templateName = read.templateText.empty()
                                     ? translateRuntimeText(fromStd(vmt620::tedsTemplateName(read.templateId)))
                                     : fromStd(read.templateText);
    lines.append(tr("TEDS 序列号：%1　模板：#%2（%3）").arg(read.serialNumber).arg(read.templateId).arg(templateName));
    if (decoded) {
        // A unit code that the device table does not know leaves the unit blank, while the range
        // is still shown.
        const QString unit = deviceUnitInfo(record->unitCode) ? fromStd(unitSymbol(record->unitCode)) : QString();
        lines.append(tr("灵敏度：%1 mV/V　量程：%2 ~ %3 %4")
                         .arg(QString::number(record->sensitivityMvPerV, 'f', 4),
                              QString::number(record->physicalMin, 'g', 6),
                              QString::number(record->physicalMax, 'g', 6), unit));
        // Without a known bridge type the whole line is left out, resistance and excitation
        // included.
        if (record->bridgeType <= kLastBridgeType) {
            lines.append(tr("桥型：%1　桥阻：%2 Ω　激励：%3 V（%4 ~ %5 V）")
                             .arg(bridgeName(record->bridgeType), QString::number(record->bridgeImpedanceOhms, 'f', 1),
                                  QString::number(record->excitationNominalVolts, 'f', 1),
                                  QString::number(record->excitationMinVolts, 'f', 1),
                                  QString::number(record->excitationMaxVolts, 'f', 1)));
        }
        if (!record->calibrationDate.empty()) {
            lines.append(tr("校准日期：%1　校准人：%2　周期：%3 天")
                             .arg(fromStd(record->calibrationDate),
                                  record->calibrationInitials.empty() ? QStringLiteral("—")
                                                                      : fromStd(record->calibrationInitials))
                             .arg(record->calibrationPeriodDays));
        }
        // The user text stands in when the record yields neither a manufacturer nor a model.
        if (!record->userText.empty() && record->manufacturerText.empty() && record->modelText.empty()) {
            lines.append(tr("用户区：%1").arg(fromStd(record->userText)));
        }
    }
    lines.append(tr("芯片：%1（0x%2）　ROM CRC：%3　原始字节：%4 B")
                     .arg(translateRuntimeText(fromStd(vmt620::oneWireFamilyName(read.familyCode))),
                          QStringLiteral("%1").arg(read.familyCode, 2, 16, QLatin1Char('0')).toUpper(),
                          read.romCrcValid ? tr("通过") : tr("失败"))
                     .arg(read.image.size()));
    if (channel) {
        // Tested first, so that a scale from the nameplate is reported as such even if it also
        // holds points.
        if (channel->scale.revision == kTedsTemplateRevision) {
            lines.append(tr("✓ 已自动填充并启用灵敏度换算（不覆盖设备内原有参数）"));
        } else if (channel->scale.valid && !channel->scale.points.empty()) {
            lines.append(tr("✓ 已识别 TEDS 传感器，当前已启用多点标定"));
        }
        const std::string& stored = channel->sensor.serial;
        // An empty or "unknown" serial gives nothing to compare. The others are compared as
        // decimal text, and a difference adds a warning without changing either number.
        if (!stored.empty() && stored != "unknown" && stored != std::to_string(read.serialNumber)) {
            lines.append(tr("⚠ TEDS 序列号（%1）与设备当前保存的传感器 SN（%2）不一致，请核对传感器。")
                             .arg(read.serialNumber)
                             .arg(fromStd(stored)));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Joins the parts that the record provides; a missing name, bridge type or date drops its part
// instead of leaving a gap.
QString bannerText(const vmt620::TedsRecord& record) {
    QStringList parts{tr("TEDS 自动联动")};
    const QString manufacturer = fromStd(record.manufacturerText);
    const QString model = fromStd(record.modelText);
    if (!manufacturer.isEmpty() && !model.isEmpty()) {
        parts.append(QStringLiteral("%1 %2").arg(manufacturer, model));
    } else if (!manufacturer.isEmpty() || !model.isEmpty()) {
        // One of the two is empty here, so the other stands alone.
        parts.append(manufacturer.isEmpty() ? model : manufacturer);
    }
    if (record.bridgeType <= kLastBridgeType) {
        parts.append(QStringLiteral("%1 %2 Ω").arg(bridgeName(record.bridgeType), QString::number(record.bridgeImpedanceOhms, 'f', 1)));
        parts.append(tr("激励 %1 V").arg(QString::number(record.excitationNominalVolts, 'f', 1)));
    }
    if (!record.calibrationDate.empty()) {
        parts.append(tr("校准 %1").arg(fromStd(record.calibrationDate)));
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// Updates the buttons on every call, but builds the texts again only when their source differs
// from tedsShownFrom_.
void CalibrationPanel::refreshTedsCard(const RefreshFacts& f) {
    const bool supported = controller_->supportsTeds();
    setVisibleIfChanged(tedsCard_, supported);
    setEnabledIfChanged(readTedsButton_, supported && f.idle && !f.capturing);
    const bool restorable = supported && controller_->hasTedsParameters();
    setVisibleIfChanged(clearTedsButton_, restorable);
    // Stricter than reading: going back from the TEDS parameters also needs a session without
    // unsaved work.
    setEnabledIfChanged(clearTedsButton_, restorable && f.idle && !f.capturing && !sessionDirty_);
    if (!supported) {
        setVisibleIfChanged(tedsBindingBanner_, false);
        // Forgetting the source makes the next supported channel build its texts from scratch.
        tedsShownFrom_.reset();
        return;
    }

    // Snapshot of what the texts are built from. Anything new that they depend on has to be added
    // here and to the comparison below, or the card would keep old text.
    TedsCardSource source;
    source.read = controller_->tedsReadResult();
    if (f.channel) {
        source.channelId = f.channel->id;
        source.revision = f.channel->scale.revision;
        source.serial = f.channel->sensor.serial;
        source.multipoint = f.channel->scale.valid && !f.channel->scale.points.empty();
    }
    // Part of the source because a pending nameplate draft hides the banner while the read itself
    // stays the same.
    source.draftPending = nameplateDraftPending_;
    // With nothing shown yet, tedsShownFrom_ is empty and the texts are built.
    const bool unchanged = tedsShownFrom_ && sameRead(tedsShownFrom_->read, source.read) &&
                           std::tie(tedsShownFrom_->channelId, tedsShownFrom_->revision, tedsShownFrom_->serial,
                                    tedsShownFrom_->multipoint, tedsShownFrom_->draftPending) ==
                               std::tie(source.channelId, source.revision, source.serial, source.multipoint,
                                        source.draftPending);
    if (!unchanged) {
        QString info;
        QString banner;
        QString raw;
        if (!source.read) {
            info = tr("点击「读取 TEDS」查询传感器电子铭牌（仅停采时只读查询，不开启激励）。");
        } else {
            const vmt620::TedsReadResult& read = *source.read;
            // Set before the status is checked, so a failed read still offers whatever bytes it
            // brought.
            raw = rawBytesText(read.image);
            if (read.status != 0 || !read.received) {
                info = tr("未读到有效 TEDS：%1。").arg(statusText(read.status));
            } else {
                info = readLines(read, f.channel);
                const bool decoded = read.record && read.record->valid;
                // The banner needs a valid record, a channel scale that came from it and no
                // nameplate draft waiting.
                if (decoded && source.revision == kTedsTemplateRevision && !nameplateDraftPending_) {
                    banner = bannerText(*read.record);
                }
            }
        }
        setTextIfChanged(tedsInfoLabel_, info);
        setTextIfChanged(tedsBindingBanner_, banner);
        setVisibleIfChanged(tedsBindingBanner_, !banner.isEmpty());
        setTextIfChanged(tedsRawInfoLabel_, raw);
        // Moved last, because read above refers into source.
        tedsShownFrom_ = std::move(source);
    }
    // Taken from the label, since raw exists only on a refresh that rebuilds the texts.
    const bool hasRaw = !tedsRawInfoLabel_->text().isEmpty();
    if (!hasRaw) {
        // Folds the section when the bytes are gone, so the next read that has some starts folded.
        tedsRawShown_ = false;
    }
    setVisibleIfChanged(toggleTedsRawButton_, hasRaw);
    setTextIfChanged(toggleTedsRawButton_, tedsRawShown_ ? tr("收起原始数据") : tr("查看原始数据"));
    setVisibleIfChanged(tedsRawInfoLabel_, hasRaw && tedsRawShown_);
}

} // namespace tovrin::desktop
