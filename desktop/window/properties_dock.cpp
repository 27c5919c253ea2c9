/*
 * Builds an inspector panel once, in the constructor, and afterwards changes only label texts and
 * button states. addInspectorRow returns each value label it makes, and the constructor keeps them
 * so that showInspector can fill them by index. The rich text takes a separate path:
 * setChannelProperties stores it in a hidden label, and showDeviceDetails reads it from there when
 * it opens its dialog. The other button only emits a signal, leaving the editing to whoever is
 * connected.
 */
#include "desktop/window/properties_dock.h"

#include "core/translation.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/whole_content_scroll_area.h"
#include "desktop/window/edge_keeping_scroll_area.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace tovrin::desktop {

namespace {

// The label's own text is the record of what was last shown, so no copy is kept and a repeated
// update with equal text ends after the comparison.
void setTextIfChanged(QLabel& label, const QString& text) {
    if (label.text() != text) {
        label.setText(text);
    }
}

constexpr int kPropertiesMinimumWidth = 240;
// The details dialog: a readable line length and room around its text.
constexpr int kDetailsMinimumWidth = 480;
constexpr int kDetailsMargin = 20;

} // namespace

PropertiesDock::PropertiesDock(QWidget* parent) : QDockWidget(desktop::tr("通道属性"), parent) {
    // QMainWindow::saveState and restoreState identify a dock by its object name; under another
    // name, a layout stored before would no longer place this dock.
    setObjectName(QStringLiteral("propertiesDock"));

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("propertiesPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 20, 16, 16);

    channelProperties_ = new QLabel;
    channelProperties_->setObjectName(QStringLiteral("channelProperties"));
    channelProperties_->setWordWrap(true);
    channelProperties_->setTextFormat(Qt::RichText);
    channelProperties_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An explicit hide holds when the parent is shown, and a hidden widget takes no room in the
    // layout, yet the label keeps its text for the dialog.
    channelProperties_->hide();
    layout->addWidget(channelProperties_);

    inspectorDeviceValue_ = addInspectorRow(layout, desktop::tr("采集器"), QStringLiteral("inspectorDevice"));
    // The order of the captions must match InspectorTexts::values, because showInspector pairs
    // rows and values by index alone.
    const std::array<QString, 6> captions{desktop::tr("传感器"),     desktop::tr("输入"),     desktop::tr("采样率"),
                                          desktop::tr("传感器量程"), desktop::tr("低通滤波"), desktop::tr("换算与标定")};
    for (std::size_t row = 0; row < captions.size(); ++row) {
        inspectorValues_[row] = addInspectorRow(layout, captions[row], QStringLiteral("inspectorValue_%1").arg(row));
    }
    layout->addSpacing(16);
    editInspectorChannel_ = new QPushButton(desktop::tr("编辑通道设置"));
    editInspectorChannel_->setObjectName(QStringLiteral("editInspectorChannel"));
    editInspectorChannel_->setEnabled(false);
    showInspectorDetails_ = new QPushButton(desktop::tr("查看设备与标定详情"));
    showInspectorDetails_->setObjectName(QStringLiteral("showInspectorDetails"));
    showInspectorDetails_->setEnabled(false);
    layout->addWidget(editInspectorChannel_);
    layout->addWidget(showInspectorDetails_);
    layout->addStretch();

    // Where the dock is short, its buttons stay out of view until scrolled
    // to rather than show cut by the dock's bottom edge.
    auto* scrollArea = new EdgeKeepingScrollArea;
    propertiesScrollArea_ = scrollArea;
    propertiesScrollArea_->setObjectName(QStringLiteral("propertiesScrollArea"));
    propertiesScrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setEdgeKeptWidget(panel);
    askForWholeWidth(scrollArea);

    inspectorShell_ = new QWidget;
    inspectorShell_->setObjectName(QStringLiteral("inspectorShell"));
    auto* shell = new QVBoxLayout(inspectorShell_);
    shell->setContentsMargins(12, 0, 12, 12);
    shell->addWidget(propertiesScrollArea_);
    inspectorShell_->setStyleSheet(inspectorStyleSheet(isDarkTheme() ? Theme::Dark : Theme::Light));
    setWidget(inspectorShell_);
    setMinimumWidth(kPropertiesMinimumWidth);

    connect(editInspectorChannel_, &QPushButton::clicked, this, &PropertiesDock::editChannelRequested);
    connect(showInspectorDetails_, &QPushButton::clicked, this, &PropertiesDock::showDeviceDetails);
}

PropertiesDock::~PropertiesDock() = default;

QLabel* PropertiesDock::addInspectorRow(QVBoxLayout* layout, const QString& caption, const QString& valueName) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("inspectorRow"));
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 12, 0, 14);
    rowLayout->setSpacing(8);
    auto* captionLabel = new QLabel(caption);
    captionLabel->setObjectName(QStringLiteral("inspectorCaption"));
    auto* value = new QLabel;
    value->setObjectName(valueName);
    // The value labels have differing object names, so this shared property is what a style sheet
    // selector can match them all by.
    value->setProperty("inspectorValue", true);
    value->setWordWrap(true);
    // Without this the label would guess the format, and a value that looks like markup would be
    // rendered instead of shown as written.
    value->setTextFormat(Qt::PlainText);
    rowLayout->addWidget(captionLabel);
    rowLayout->addWidget(value);
    layout->addWidget(row);
    return value;
}

void PropertiesDock::showInspector(const InspectorTexts& texts) {
    setTextIfChanged(*inspectorDeviceValue_, texts.device);
    // The loop runs over the incoming values and indexes the six labels unchecked, so values must
    // not hold more than six entries.
    for (std::size_t row = 0; row < texts.values.size(); ++row) {
        setTextIfChanged(*inspectorValues_[row], texts.values[row]);
    }
    for (const auto& [button, enabled] : {std::pair{editInspectorChannel_, texts.editable},
                                           std::pair{showInspectorDetails_, texts.described}}) {
        if (button->isEnabled() != enabled) {
            button->setEnabled(enabled);
        }
    }
}

void PropertiesDock::setChannelProperties(const QString& richText) {
    setTextIfChanged(*channelProperties_, richText);
}

void PropertiesDock::showDeviceDetails() {
    // window() is the main window while the dock is docked, and the dock itself while it floats.
    // exec blocks until the dialog closes, so it can live on the stack, and its children go with
    // it.
    QDialog dialog(window());
    dialog.setWindowTitle(desktop::tr("设备与标定详情"));
    // Wide enough that the properties read as lines, not a narrow column.
    dialog.setMinimumWidth(kDetailsMinimumWidth);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(kDetailsMargin, kDetailsMargin, kDetailsMargin, kDetailsMargin);
    layout->setSpacing(12);
    auto* text = new QLabel(channelProperties_->text());
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // A Close button has the reject role, so the box emits rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace tovrin::desktop
