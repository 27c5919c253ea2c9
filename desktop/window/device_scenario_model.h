#pragma once

// The list behind the header's scenario box: the simulated device, a
// separator, all real instruments, then one row per instrument the
// controller lists. Each row is a map from item-data role to value.

#include "desktop/controller/connected_device.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QVariant>

namespace tovrin::desktop {

class DeviceScenarioModel : public QAbstractListModel {
    Q_OBJECT

public:
    using Item = QMap<int, QVariant>;

    // Rows of the fixed part.
    static constexpr int kSimulationRow = 0;
    static constexpr int kSeparatorRow = 1;
    static constexpr int kAllInstrumentsRow = 2;
    static constexpr int kFixedRowCount = 3;

    // What an instrument row carries besides its text and tool tip.
    static constexpr int PortPathRole = Qt::UserRole;       // QString
    static constexpr int UsbSerialRole = Qt::UserRole + 1;  // QString
    static constexpr int ConnectedRole = Qt::UserRole + 2;  // bool

    // The three fixed rows, as the list starts; the simulation row names
    // the simulator that runs, one instrument or several devices.
    static QList<Item> fixedRows(bool multiSimulation = false);
    // The row of one entry of the controller's device list: its serial
    // number once the instrument is identified, else its port path.
    static Item deviceRow(const DeviceListEntry& entry);

    explicit DeviceScenarioModel(QObject* parent);
    ~DeviceScenarioModel() override;

    const QList<Item>& items() const { return items_; }
    // Makes items the list in one model reset. An equal list leaves the
    // model untouched, so that the periodic rebuild never disturbs an open
    // choice; true when the list changed.
    bool replaceItems(QList<Item> items);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The row's value for role; EditRole reads as DisplayRole. Invalid for
    // an invalid index, a row past the end or a role the row does not hold.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Selectable and enabled except the separator, which cannot be chosen.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Item> items_;
};

} // namespace tovrin::desktop
