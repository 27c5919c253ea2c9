#pragma once

// Building blocks of the calibration panel's widget tree, shared by its two
// tabs.

#include <QString>

class QFormLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace tovrin::desktop {

// Width of every editor of the panel's forms.
inline constexpr int kCalibrationEditorWidth = 320;

struct CalibrationCard {
    QWidget* widget = nullptr;
    QVBoxLayout* layout = nullptr;
};

// A card "objectName" styled for the current theme, with its heading as the
// first item; an instructions card has the quieter style.
CalibrationCard makeCalibrationCard(QWidget* parent, const QString& objectName, const QString& heading,
                                    bool instructions);

// A form of the panel's cards: label column left, fields at their size hint.
QFormLayout* makeCalibrationForm();

// A word-wrapped label, named when a name is given.
QLabel* makeWrappedLabel(QWidget* parent, const QString& objectName = {});

} // namespace tovrin::desktop
