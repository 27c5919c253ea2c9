#include "desktop/panels/duration_edit.h"

#include "core/translation.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovrin::desktop {

namespace {

constexpr int kDurationEditHeight = 36;
constexpr int kPreferredWidth = 300;

// A field that keeps its value and unit whole: the window indents the text
// of every spin box as the box is shown, which in these narrow fields cut
// the unit and squeezed the arrows. Their sheet pads the text already, so
// the indent goes again, and the size hints count whatever margins remain.
template <typename Base>
class FieldSpinBox : public Base {
public:
    using Base::Base;

    QSize sizeHint() const override { return withTextMargins(Base::sizeHint()); }
    QSize minimumSizeHint() const override { return withTextMargins(Base::minimumSizeHint()); }

protected:
    void showEvent(QShowEvent* event) override {
        Base::showEvent(event);
        this->lineEdit()->setTextMargins(0, 0, 0, 0);
        this->updateGeometry();
    }

private:
    QSize withTextMargins(QSize size) const {
        const QMargins margins = this->lineEdit()->textMargins();
        return {size.width() + margins.left() + margins.right(), size.height()};
    }
};

// The seconds field: 5 shows as "5" and 1.50 as "1.5"; typed text is parsed
// as by any double spin box.
class CleanSecondsSpinBox : public FieldSpinBox<QDoubleSpinBox> {
public:
    using FieldSpinBox<QDoubleSpinBox>::FieldSpinBox;

protected:
    QString textFromValue(double value) const override {
        QString text = QString::number(value, 'f', decimals());
        if (text.isEmpty() || !text.contains(QLatin1Char('.'))) {
            return text;
        }
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
        return text;
    }
};

void setUnit(QAbstractSpinBox& field, const QString& name, const QString& unit) {
    field.setObjectName(name);
    field.setAccessibleName(unit);
    field.setFixedHeight(kDurationEditHeight);
}

template <typename Field, typename Value>
void setQuietly(Field& field, Value value) {
    const bool wasBlocked = field.blockSignals(true);
    field.setValue(value);
    field.blockSignals(wasBlocked);
}

} // namespace

DurationEdit::DurationEdit(const char* objectName, QWidget* parent, double initialSeconds)
    : QWidget(parent), hours_(new FieldSpinBox<QSpinBox>(this)), minutes_(new FieldSpinBox<QSpinBox>(this)),
      seconds_(new CleanSecondsSpinBox(this)) {
    const QString name = QString::fromUtf8(objectName);
    setObjectName(name);
    setProperty("durationEdit", true);
    // Fixed at its size hint: 300 wide unless the fields need more.
    setFixedHeight(kDurationEditHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    const QString hourUnit = desktop::tr("时");
    setUnit(*hours_, name + QStringLiteral("_hours"), hourUnit);
    hours_->setRange(0, 744);
    hours_->setSingleStep(1);
    hours_->setSuffix(QLatin1Char(' ') + hourUnit);

    const QString minuteUnit = desktop::tr("分");
    setUnit(*minutes_, name + QStringLiteral("_minutes"), minuteUnit);
    minutes_->setRange(0, 59);
    minutes_->setSingleStep(1);
    minutes_->setSuffix(QLatin1Char(' ') + minuteUnit);

    const QString secondUnit = desktop::tr("秒");
    setUnit(*seconds_, name + QStringLiteral("_seconds"), secondUnit);
    seconds_->setDecimals(3);
    seconds_->setRange(0.0, 59.999);
    seconds_->setSingleStep(1.0);
    seconds_->setSuffix(QLatin1Char(' ') + secondUnit);

    for (QWidget* field : {static_cast<QWidget*>(hours_), static_cast<QWidget*>(minutes_),
                           static_cast<QWidget*>(seconds_)}) {
        layout->addWidget(field, 1);
    }
    setSeconds(initialSeconds);
    resize(sizeHint());
}

QSize DurationEdit::sizeHint() const {
    return {std::max(kPreferredWidth, layout()->minimumSize().width()), kDurationEditHeight};
}

QSize DurationEdit::minimumSizeHint() const {
    return sizeHint();
}

double DurationEdit::seconds() const {
    return hours_->value() * 3600.0 + minutes_->value() * 60.0 + seconds_->value();
}

void DurationEdit::setSeconds(double value) {
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, kMaximumSeconds);
    const std::int64_t ms = std::llround(clamped * 1000.0);
    setQuietly(*hours_, static_cast<int>(ms / 3600000));
    setQuietly(*minutes_, static_cast<int>((ms % 3600000) / 60000));
    setQuietly(*seconds_, static_cast<double>(ms % 60000) / 1000.0);
}

} // namespace tovrin::desktop
