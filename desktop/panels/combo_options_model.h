#pragma once

// The list model behind combo boxes whose options change at run time. Giving
// it an equal list changes nothing, so a combo box showing it keeps its
// current item while the panels refresh their option lists on every update.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>

class QComboBox;

namespace tovrin::desktop {

struct ComboOption {
    QString text;
    QVariant data; // the combo box's Qt::UserRole data

    friend bool operator==(const ComboOption&, const ComboOption&) = default;
};

class ComboOptionsModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the options, resetting the model around the change; an equal
    // list (same texts and data in the same order) is ignored unless force.
    void setOptions(QList<ComboOption> options, bool force = false);
    const QList<ComboOption>& options() const { return options_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display, tool tip and accessible text: the option's text; Qt::UserRole:
    // its data; anything else, and rows past the end: an invalid variant.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<ComboOption> options_;
};

// Gives every combo box of the rows the same option list, keeping each one's
// chosen data when the list still holds it, else choosing the first option
// (none for an empty list). The combo boxes emit no signals meanwhile. A combo
// box that does not show a ComboOptionsModel yet gets one.
void refreshRowChannelOptions(const QList<QComboBox*>& rowCombos, const QList<ComboOption>& options);

} // namespace tovrin::desktop
