#pragma once

// The list behind the header's scenario box: the simulated device, a
// separator, all real instruments, then one row per instrument the
// controller lists. Each row is a map from item-data role to value.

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

    // The three fixed rows, as the list starts.
    static QList<Item> fixedRows();

    explicit DeviceScenarioModel(QObject* parent);
    ~DeviceScenarioModel() override;

    const QList<Item>& items() const { return items_; }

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
