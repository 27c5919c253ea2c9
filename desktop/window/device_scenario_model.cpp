/*
 * A list model whose rows are maps from role to value, so the view gets back just what was stored
 * for a row. Static helpers build the fixed rows and the device rows, and replaceItems swaps in a
 * complete new list.
 */
#include "desktop/window/device_scenario_model.h"

#include "core/translation.h"

namespace tovrin::desktop {

QList<DeviceScenarioModel::Item> DeviceScenarioModel::fixedRows(bool multiSimulation) {
    return {
        Item{{Qt::DisplayRole,
              multiSimulation ? desktop::tr("多设备多通道（模拟）") : desktop::tr("VMT620 单通道（模拟）")}},
        // The combo box draws a row with this description as a separator line.
        Item{{Qt::AccessibleDescriptionRole, QStringLiteral("separator")}},
        Item{{Qt::DisplayRole, desktop::tr("全部真实设备")}},
    };
}

DeviceScenarioModel::Item DeviceScenarioModel::deviceRow(const DeviceListEntry& entry) {
    const QString path = QString::fromStdString(entry.devicePath);
    // Until a serial number is known, the port path identifies the device in the text.
    const QString text = entry.serialNumber.empty()
                             ? desktop::tr("VMT620 · %1（待识别）").arg(path)
                             : desktop::tr("VMT620 · SN %1").arg(QString::fromStdString(entry.serialNumber));
    return Item{{Qt::DisplayRole, text},
                {PortPathRole, path},
                {UsbSerialRole, QString::fromStdString(entry.usbSerialNumber)},
                {ConnectedRole, entry.connected},
                {Qt::ToolTipRole, path}};
}

DeviceScenarioModel::DeviceScenarioModel(QObject* parent) : QAbstractListModel(parent), items_(fixedRows()) {}

DeviceScenarioModel::~DeviceScenarioModel() = default;

bool DeviceScenarioModel::replaceItems(QList<Item> items) {
    // An unchanged list causes no reset, so attached views keep their current row.
    if (items == items_) {
        return false;
    }
    beginResetModel();
    items_.swap(items);
    endResetModel();
    return true;
}

int DeviceScenarioModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant DeviceScenarioModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) {
        return {};
    }
    // Edit requests get the display text; a role the row does not hold gives an invalid QVariant.
    return items_[index.row()].value(role == Qt::EditRole ? int(Qt::DisplayRole) : role);
}

Qt::ItemFlags DeviceScenarioModel::flags(const QModelIndex& index) const {
    // The separator can be neither selected nor enabled. fixedRows puts it second, at row 1, and
    // kSeparatorRow has to agree with that.
    if (!index.isValid() || index.row() == kSeparatorRow) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

} // namespace tovrin::desktop
