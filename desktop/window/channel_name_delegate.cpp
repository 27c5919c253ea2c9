/*
 * Edits a channel's name in place and hands the result to a callback instead of writing it to the
 * model.
 */
#include "desktop/window/channel_name_delegate.h"

#include <QLineEdit>

namespace tovrin::desktop {

ChannelNameDelegate::ChannelNameDelegate(QObject* parent, Rename rename)
    : ItemDelegate(parent), rename_(std::move(rename)) {}

ChannelNameDelegate::~ChannelNameDelegate() = default;

QWidget* ChannelNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                           const QModelIndex& /*index*/) const {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("inlineChannelName"));
    editor->setMaxLength(kMaximumNameLength);
    return editor;
}

void ChannelNameDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/,
                                       const QModelIndex& index) const {
    const auto* line = qobject_cast<const QLineEdit*>(editor);
    if (line == nullptr) {
        return;
    }
    const QString name = line->text().trimmed();
    // Spaces at the ends do not count as a change: " A " over "A" calls nothing. An emptied name
    // does count and is passed on.
    if (name == index.data(Qt::DisplayRole).toString()) {
        return;
    }
    // The callback may be empty, and the edit is then dropped. The channel is named by the string
    // in the index's user role.
    if (rename_) {
        rename_(index.data(Qt::UserRole).toString().toStdString(), name);
    }
}

} // namespace tovrin::desktop
