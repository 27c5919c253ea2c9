#include "desktop/panels/numeric_entry.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QValidator>

namespace tovrin::desktop {

namespace {

const char* const kGuardedProperty = "numberEntryWhole";

// The number between the field's prefix and suffix, as they are now.
QStringView numberPart(const QAbstractSpinBox& field, const QString& text) {
    QString prefix;
    QString suffix;
    if (const auto* whole = qobject_cast<const QSpinBox*>(&field)) {
        prefix = whole->prefix();
        suffix = whole->suffix();
    } else if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(&field)) {
        prefix = decimal->prefix();
        suffix = decimal->suffix();
    }
    QStringView number(text);
    if (!prefix.isEmpty() && number.startsWith(prefix)) {
        number = number.mid(prefix.size());
    }
    if (!suffix.isEmpty() && number.endsWith(suffix)) {
        number.chop(suffix.size());
    }
    return number;
}

// The field's own validator, with the thousands separator refused before it.
class WholeNumberValidator final : public QValidator {
public:
    WholeNumberValidator(QAbstractSpinBox* field, const QValidator* own) : QValidator(field), field_(field), own_(own) {}

    State validate(QString& input, int& position) const override {
        if (own_ == nullptr) {
            return Acceptable;
        }
        const QString separator = field_->locale().groupSeparator();
        if (input != field_->specialValueText() && !separator.isEmpty() &&
            numberPart(*field_, input).contains(separator)) {
            return Invalid;
        }
        return own_->validate(input, position);
    }
    void fixup(QString& input) const override {
        if (own_ != nullptr) {
            own_->fixup(input);
        }
    }

private:
    QAbstractSpinBox* field_;
    QPointer<const QValidator> own_;
};

// Integer and decimal fields; date and time fields have no separator.
void guardNumberField(QObject* object) {
    auto* field = qobject_cast<QAbstractSpinBox*>(object);
    if (field == nullptr || (qobject_cast<QSpinBox*>(object) == nullptr && qobject_cast<QDoubleSpinBox*>(object) == nullptr)) {
        return;
    }
    auto* edit = field->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (edit == nullptr || edit->validator() == nullptr || field->property(kGuardedProperty).toBool()) {
        return;
    }
    field->setProperty(kGuardedProperty, true);
    edit->setValidator(new WholeNumberValidator(field, edit->validator()));
}

class NumberFieldGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            guardNumberField(watched);
        }
        return false;
    }
};

} // namespace

void acceptNumbersWhole(QObject* owner) {
    // Fields polished before now are not polished again.
    for (QWidget* widget : QApplication::allWidgets()) {
        guardNumberField(widget);
    }
    QCoreApplication::instance()->installEventFilter(new NumberFieldGuard(owner));
}

} // namespace tovrin::desktop
