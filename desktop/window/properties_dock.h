#pragma once

// The properties dock "propertiesDock": the inspector of the selected
// channel (the device and six value rows), the hidden rich text
// "channelProperties" that the details dialog shows, and the two buttons
// "editInspectorChannel" and "showInspectorDetails". The texts come from
// channel_properties_texts.h; the dock sets them only when they changed.
//
// The dock's frame is the shell "inspectorShell" with the inspector's style
// sheet, at least 240 px wide; the width handle is the window's dock set-up.

#include "desktop/window/channel_properties_texts.h"

#include <QDockWidget>

#include <array>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tovrin::desktop {

class PropertiesDock : public QDockWidget {
    Q_OBJECT

public:
    explicit PropertiesDock(QWidget* parent);
    ~PropertiesDock() override;

    QWidget* inspectorShell() const { return inspectorShell_; }
    QScrollArea* propertiesScrollArea() const { return propertiesScrollArea_; }
    QLabel* channelProperties() const { return channelProperties_; }
    QLabel* inspectorDeviceValue() const { return inspectorDeviceValue_; }
    const std::array<QLabel*, 6>& inspectorValues() const { return inspectorValues_; }
    QPushButton* editInspectorChannel() const { return editInspectorChannel_; }
    QPushButton* showInspectorDetails() const { return showInspectorDetails_; }

    void showInspector(const InspectorTexts& texts);
    void setChannelProperties(const QString& richText);
    // "设备与标定详情": the properties text in a modal dialog.
    void showDeviceDetails();

signals:
    // "editInspectorChannel" was clicked: the channel's settings are wanted.
    void editChannelRequested();

private:
    QLabel* addInspectorRow(QVBoxLayout* layout, const QString& caption, const QString& valueName);

    QWidget* inspectorShell_ = nullptr;
    QScrollArea* propertiesScrollArea_ = nullptr;
    QLabel* channelProperties_ = nullptr;
    QLabel* inspectorDeviceValue_ = nullptr;
    std::array<QLabel*, 6> inspectorValues_{};
    QPushButton* editInspectorChannel_ = nullptr;
    QPushButton* showInspectorDetails_ = nullptr;
};

} // namespace tovrin::desktop
