// The plot editor's colour tab: one curve colour per channel and the plot
// background of every frame, each shown as a swatch with its reset button.
#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/displays/curve_palette.h"
#include "desktop/displays/plot_editor.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <optional>

namespace tovrin::desktop {

namespace {

const QSize kSwatchSize(24, 16);

// The button carries the colour twice, as a filled icon and as its hex code: white reads
// "#FFFFFF".
void setSwatchColor(QPushButton& swatch, const QColor& colour) {
    QPixmap pixmap(kSwatchSize);
    pixmap.fill(colour);
    swatch.setIcon(QIcon(pixmap));
    swatch.setText(colour.name(QColor::HexRgb).toUpper());
}

// The colour the user picked in the non-native picker "plotColorPicker", or
// none when the picker was cancelled.
std::optional<QColor> pickColor(QWidget* parent, const QColor& current, const QString& title) {
    QColorDialog picker(current, parent);
    picker.setObjectName(QStringLiteral("plotColorPicker"));
    picker.setWindowTitle(title);
    // Qt's own dialog is a real widget tree, so the object name set above can be used to find it
    // and its fields.
    picker.setOption(QColorDialog::DontUseNativeDialog);
    if (picker.exec() != QDialog::Accepted || !picker.selectedColor().isValid()) {
        return std::nullopt;
    }
    return picker.selectedColor();
}

} // namespace

// Fills the channel box before connecting its signal: adding the first item changes the current
// index, and refreshColorControls would then run while the swatch buttons are still null. The
// explicit refresh at the end sets the first state instead.
QWidget* PlotEditor::buildColorsTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("plotAppearancePage"));
    auto* form = new QFormLayout(page);

    colorChannel_ = new QComboBox(page);
    colorChannel_->setObjectName(QStringLiteral("plotColorChannel"));
    // The items must keep the order of channels_, because chosenCurveColor uses the item's index
    // as the palette index.
    for (const ChannelDescriptor& channel : channels_) {
        colorChannel_->addItem(translateCoreLabel(channel.name), QString::fromStdString(channel.id));
    }
    form->addRow(tr("曲线通道"), colorChannel_);
    const ColorRow curve = addColorRow(*form, tr("曲线颜色"), "plotCurveColor", "resetPlotCurveColor");
    curveColor_ = curve.swatch;
    resetCurveColor_ = curve.reset;
    const ColorRow ground =
        addColorRow(*form, tr("绘图区底色"), "plotBackgroundColor", "resetPlotBackgroundColor");
    backgroundColor_ = ground.swatch;
    resetBackground_ = ground.reset;
    auto* hint =
        new QLabel(tr("曲线颜色按通道设置，底色应用于所有绘图区。点击色块可选颜色或输入色值。"), page);
    hint->setWordWrap(true);
    form->addRow(hint);

    connect(colorChannel_, &QComboBox::currentIndexChanged, this, &PlotEditor::refreshColorControls);
    connect(curveColor_, &QPushButton::clicked, this, &PlotEditor::pickCurveColor);
    connect(backgroundColor_, &QPushButton::clicked, this, &PlotEditor::pickBackground);
    connect(resetCurveColor_, &QPushButton::clicked, this, [this] {
        // Without an entry in the map the channel falls back to its palette colour; erasing an id
        // that has no entry does nothing.
        curveColors_.erase(chosenChannelId());
        refreshColorControls();
    });
    connect(resetBackground_, &QPushButton::clicked, this, [this] {
        background_ = Qt::white;
        refreshColorControls();
    });
    refreshColorControls();
    return page;
}

// The buttons are created without a parent; adding their line to the form gives them to the form's
// widget, which then owns them. The caller keeps the returned pointers to connect and refresh the
// buttons.
PlotEditor::ColorRow PlotEditor::addColorRow(QFormLayout& form, const QString& label, const char* swatchName,
                                             const char* resetName) {
    ColorRow row;
    row.swatch = new QPushButton;
    row.swatch->setObjectName(QString::fromLatin1(swatchName));
    row.swatch->setIconSize(kSwatchSize);
    row.reset = new QPushButton(tr("恢复默认"));
    row.reset->setObjectName(QString::fromLatin1(resetName));
    auto* line = new QHBoxLayout;
    line->addWidget(row.swatch);
    line->addWidget(row.reset);
    line->addStretch(1);
    form.addRow(label, line);
    return row;
}

// With no channels the box has no current item, and the result is an empty id, which
// refreshColorControls uses to disable the curve swatch.
std::string PlotEditor::chosenChannelId() const {
    return colorChannel_->currentData(Qt::UserRole).toString().toStdString();
}

// A channel without a user colour shows the palette colour of its place in
// the channel list, as the deck draws it.
QColor PlotEditor::chosenCurveColor() const {
    const auto found = curveColors_.find(chosenChannelId());
    if (found != curveColors_.end()) {
        return found->second;
    }
    // An empty box has index -1, which would turn into a huge number as std::size_t; the maximum
    // makes it 0.
    return defaultCurveColor(std::size_t(std::max(colorChannel_->currentIndex(), 0)));
}

// Brings both swatches and reset buttons in line with curveColors_, background_ and the chosen
// channel. It must run after a change to any of these, since the buttons keep no link to the
// values. A reset button is enabled only while there is something to reset.
void PlotEditor::refreshColorControls() {
    const std::string id = chosenChannelId();
    setSwatchColor(*curveColor_, chosenCurveColor());
    setSwatchColor(*backgroundColor_, background_);
    curveColor_->setEnabled(!id.empty());
    resetCurveColor_->setEnabled(curveColors_.count(id) != 0);
    resetBackground_->setEnabled(background_ != QColor(Qt::white));
}

void PlotEditor::pickCurveColor() {
    if (const std::optional<QColor> picked = pickColor(this, chosenCurveColor(), tr("选择曲线颜色"))) {
        // The pick is stored even when it equals the palette colour, so the channel then counts as
        // having a user colour and can be reset. A cancelled picker leaves the map untouched.
        curveColors_[chosenChannelId()] = *picked;
        refreshColorControls();
    }
}

void PlotEditor::pickBackground() {
    if (const std::optional<QColor> picked = pickColor(this, background_, tr("选择绘图区底色"))) {
        // One value serves every frame, so unlike a curve colour it needs no channel id.
        background_ = *picked;
        refreshColorControls();
    }
}

} // namespace tovrin::desktop
