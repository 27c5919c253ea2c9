#pragma once

// The inline channel-name editor of the device tree "deviceTree". A commit
// never writes the tree's model: it hands the channel id (the item's
// Qt::UserRole value) and the trimmed text to a rename callback, and the
// tree is rebuilt once the controller reports the renamed channel. An
// unchanged name calls nothing; the controller judges every other name,
// an empty one included.

#include "desktop/displays/item_delegate.h"

#include <QString>

#include <functional>
#include <string>

namespace tovrin::desktop {

class ChannelNameDelegate : public ItemDelegate {
    Q_OBJECT

public:
    using Rename = std::function<void(const std::string& channelId, const QString& name)>;

    // The longest name the editor takes.
    static constexpr int kMaximumNameLength = 64;

    ChannelNameDelegate(QObject* parent, Rename rename);
    ~ChannelNameDelegate() override;

    // A line editor "inlineChannelName" of at most 64 characters.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    Rename rename_;
};

} // namespace tovrin::desktop
