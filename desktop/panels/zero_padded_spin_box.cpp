/*
 * Makes a spin box that shows its value with at least two digits and wraps between 0 and the given
 * maximum.
 */
#include "desktop/panels/zero_padded_spin_box.h"

namespace tovrin::desktop {

namespace {

class ZeroPaddedSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override {
        // Two is a least width: 7 gives "07", 123 stays "123".
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
};

} // namespace

QSpinBox* makeZeroPaddedSpinBox(const char* objectName, int maximum, QWidget* parent) {
    auto* box = new ZeroPaddedSpinBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setRange(0, maximum);
    // With a maximum of 59, a step up from 59 gives 0 and a step down from 0 gives 59.
    box->setWrapping(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(76, 32);
    return box;
}

} // namespace tovrin::desktop
