#pragma once

// An hours / minutes / seconds editor for a time span in seconds, up to 31
// days. The three fields are the children "<name>_hours", "<name>_minutes"
// and "<name>_seconds"; the seconds field shows no superfluous zeros.

#include <QWidget>

class QDoubleSpinBox;
class QSpinBox;

namespace tovrin::desktop {

class DurationEdit : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMaximumSeconds = 2678400.0; // 31 days, 744 hours

    DurationEdit(const char* objectName, QWidget* parent, double initialSeconds);

    // hours × 3600 + minutes × 60 + seconds, as the fields hold them: what the
    // user typed is not clamped, so it may exceed kMaximumSeconds.
    double seconds() const;

    // Shows value clamped to 0…kMaximumSeconds and rounded to whole
    // milliseconds, without the fields emitting signals; each field's own
    // signal blocking is left as it was. Not a number shows zero.
    void setSeconds(double value);

    // 300 × 36, wider when the fields need more to show their longest
    // values ("744 时", "59.999 秒") whole in the current font and sheet.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSpinBox* hours_;
    QSpinBox* minutes_;
    QDoubleSpinBox* seconds_;
};

} // namespace tovrin::desktop
