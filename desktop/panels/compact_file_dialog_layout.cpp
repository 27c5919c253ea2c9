/*
 * Adjusts an existing file dialog in place, finding its parts by object name and skipping those
 * that are absent. The row spacing settled on the grid is reused between the buttons. The button
 * box comes last, because the function returns early without one.
 */
#include "desktop/panels/compact_file_dialog_layout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace tovrin::desktop {

namespace {

constexpr int kControlHeight = 36;
constexpr int kButtonMinimumWidth = 88;
constexpr int kMinimumRowSpacing = 6;
constexpr int kSpacingWithoutGrid = 8;
// Room for a recording's name beside its size, type and date.
constexpr QSize kOpeningSize(820, 520);

// The file list's name takes what the size, type and date leave, each of
// those as wide as its widest entry, so that no column opens elided.
void fitFileColumns(QWidget* dialog) {
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (list == nullptr) {
        return;
    }
    QHeaderView* header = list->header();
    // A stretching last section would override its own resize mode and compete with the name
    // column for the spare width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call without an index sets the mode of all columns, so the exception for column 0 has to
    // follow it.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

} // namespace

void compactFileDialogLayout(QWidget* dialog) {
    if (dialog == nullptr) {
        return;
    }
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    int spacing = kSpacingWithoutGrid;
    if (grid != nullptr) {
        spacing = grid->verticalSpacing();
        // A negative value means that the grid follows the style. The style may answer with a
        // negative value too, which the minimum below covers: -1 becomes 6, while 9 stays 9.
        if (spacing < 0) {
            spacing = dialog->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, dialog);
        }
        spacing = std::max(spacing, kMinimumRowSpacing);
        grid->setVerticalSpacing(spacing);
    }
    if (!dialog->isVisible()) {
        // This can only enlarge the dialog: 900 × 400 becomes 900 × 520.
        dialog->resize(dialog->size().expandedTo(kOpeningSize));
    }
    fitFileColumns(dialog);
    if (auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        fileName->setFixedHeight(kControlHeight);
    }
    if (auto* fileType = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        fileType->setFixedHeight(kControlHeight);
    }
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (buttons == nullptr) {
        return;
    }
    buttons->setContentsMargins(0, 0, 0, 0);
    if (QLayout* layout = buttons->layout()) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        // Runs backwards so that taking an item leaves the indexes still to visit unchanged.
        // takeAt hands over ownership, so the spacer is deleted here.
        for (int i = layout->count() - 1; i >= 0; --i) {
            if (layout->itemAt(i)->spacerItem() != nullptr) {
                delete layout->takeAt(i);
            }
        }
    }
    for (QAbstractButton* button : buttons->buttons()) {
        button->setFixedHeight(kControlHeight);
        button->setMinimumWidth(kButtonMinimumWidth);
    }
    if (grid != nullptr && grid->indexOf(buttons) >= 0) {
        grid->setAlignment(buttons, Qt::AlignTop);
    }
}

} // namespace tovrin::desktop
