// Numbers typed into the window on a system whose locale writes a decimal
// comma and a point between thousands (German): every number field of every
// page reads what is typed the way the window writes numbers, in each
// interface language, and refuses a value it cannot read whole instead of
// dropping a separator and reading a value ten or a thousand times larger.
#include "window_rig.h"

#include "core/language.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <optional>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// A value with a fraction inside the field's range, as a user types it.
std::optional<double> fractionWithin(const QDoubleSpinBox& field) {
    for (const double candidate : {2.5, 59.999, 0.5, 1.25, -2.5}) {
        const double rounded = std::round(candidate * std::pow(10.0, field.decimals())) / std::pow(10.0, field.decimals());
        if (rounded == candidate && candidate >= field.minimum() && candidate <= field.maximum()) {
            return candidate;
        }
    }
    return std::nullopt;
}

QString nameOf(const QWidget& field) {
    return field.objectName().isEmpty() ? QString::fromLatin1(field.metaObject()->className()) : field.objectName();
}

// Runs probe on the field as a user could type into it: polished, enabled, its
// signals held back so that the window's handlers see nothing of it; then
// puts back what it held.
template <typename Probe>
void probeQuietly(QAbstractSpinBox& field, Probe probe) {
    field.ensurePolished(); // as shown, before the user can type into it
    const bool enabled = field.isEnabled();
    const QVariant value = field.property("value");
    field.setEnabled(true);
    {
        const QSignalBlocker blocker(&field);
        probe();
        field.setProperty("value", value);
    }
    field.setEnabled(enabled);
}

// Every whole-number and decimal field of the window, each with a value
// written the way a German user would: a decimal comma where the field takes
// decimals, thousands grouped where it takes whole numbers, and what the
// field would read if it dropped the separator.
template <typename Each>
void forEachNumberField(const MainWindow& window, Each each) {
    for (QAbstractSpinBox* field : window.findChildren<QAbstractSpinBox*>()) {
        if (qobject_cast<QDoubleSpinBox*>(field) != nullptr) {
            each(*field, QStringLiteral("2,5"), 25.0);
        } else if (qobject_cast<QSpinBox*>(field) != nullptr) {
            each(*field, QStringLiteral("1,000"), 1000.0);
        }
    }
}

// Writes text over the field's whole text, key by key as typed or at once
// as pasted, and leaves the entry open.
void writeInto(QAbstractSpinBox& field, const QString& text, bool typed) {
    field.selectAll();
    if (typed) {
        QTest::keyClicks(&field, text);
    } else {
        auto* edit = field.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        edit->insert(text);
    }
}

// Ends the entry as the user does: Enter, or leaving the field by Tab.
void endEntry(QAbstractSpinBox& field, bool byEnter) {
    if (byEnter) {
        QTest::keyClick(&field, Qt::Key_Return);
    } else {
        QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&field, &leaving);
    }
}

void everyLanguage() {
    QTest::addColumn<QString>("language");
    for (const char* language : {"en", "zh_CN", "zh_TW"}) {
        QTest::newRow(language) << QString::fromLatin1(language);
    }
}

// The window as the program builds it once the language is installed, shown;
// none when it never showed.
std::unique_ptr<MainWindow> shownWindowIn(const QString& language) {
    installLanguage(qApp, language);
    auto window = makeWindow();
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) ? std::move(window) : nullptr;
}

} // namespace

class WindowNumberEntryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The test means nothing on a system that writes numbers as the
        // window does.
        QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
    }
    void cleanup() { installLanguage(qApp, QStringLiteral("zh_CN")); }

    void fieldsReadNumbersAsTheWindowWritesThem_data() { everyLanguage(); }
    void fieldsReadNumbersAsTheWindowWritesThem() {
        QFETCH(QString, language);
        PrivateWindowHome home;
        const std::unique_ptr<MainWindow> window = shownWindowIn(language);
        QVERIFY(window != nullptr);

        QStringList faults;
        int decimalFields = 0;
        for (QDoubleSpinBox* field : window->findChildren<QDoubleSpinBox*>()) {
            const std::optional<double> typed = fractionWithin(*field);
            if (!typed || field->isReadOnly()) {
                continue;
            }
            ++decimalFields;
            probeQuietly(*field, [&] {
                const QString text = QString::number(*typed, 'f', 3).remove(QRegularExpression(QStringLiteral("0+$")));
                writeInto(*field, text, true);
                endEntry(*field, true);
                if (field->value() != *typed) {
                    faults << QStringLiteral("%1: \"%2\" typed reads %3").arg(nameOf(*field), text).arg(field->value());
                }
                // What it shows reads back as the same number in the
                // window's way of writing numbers.
                const QString shown = field->cleanText();
                if (shown.toDouble() != *typed) {
                    faults << QStringLiteral("%1: %2 shown as \"%3\"").arg(nameOf(*field)).arg(*typed).arg(shown);
                }
            });
        }
        QVERIFY(decimalFields > 5);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A value written with a separator the field does not read (a German
    // decimal comma, thousands grouped), typed key by key or pasted, stays in
    // view as written, is never read without its separator, and is refused
    // whole when the entry ends: the field goes back to the value it had.
    // Every number field, whole numbers and decimals alike.
    void aValueWithASeparatorIsRefusedWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("byEnter");
        for (const char* language : {"en", "zh_CN", "zh_TW"}) {
            QTest::addRow("%s, typed, Enter", language) << QString::fromLatin1(language) << true << true;
            QTest::addRow("%s, typed, leaving", language) << QString::fromLatin1(language) << true << false;
            QTest::addRow("%s, pasted, Enter", language) << QString::fromLatin1(language) << false << true;
        }
    }
    void aValueWithASeparatorIsRefusedWhole() {
        QFETCH(QString, language);
        QFETCH(bool, typed);
        QFETCH(bool, byEnter);
        PrivateWindowHome home;
        const std::unique_ptr<MainWindow> window = shownWindowIn(language);
        QVERIFY(window != nullptr);

        QStringList faults;
        int fields = 0;
        forEachNumberField(*window, [&](QAbstractSpinBox& field, const QString& written, double dropped) {
            if (field.isReadOnly()) {
                return;
            }
            ++fields;
            probeQuietly(field, [&] {
                const QVariant before = field.property("value");
                // What the field holds after each keystroke.
                QList<double> read;
                const QMetaObject::Connection reading =
                    QObject::connect(field.findChild<QLineEdit*>(), &QLineEdit::textChanged, &field,
                                     [&] { read << field.property("value").toDouble(); });
                writeInto(field, written, typed);
                QObject::disconnect(reading);
                const QString shown = field.text();
                endEntry(field, byEnter);
                if (!shown.contains(QLatin1Char(','))) {
                    faults << QStringLiteral("%1: \"%2\" written shows \"%3\"").arg(nameOf(field), written, shown);
                }
                if (read.contains(dropped)) {
                    faults << QStringLiteral("%1: \"%2\" read as %3").arg(nameOf(field), written).arg(dropped);
                }
                if (field.property("value") != before || field.text().contains(QLatin1Char(','))) {
                    faults << QStringLiteral("%1: \"%2\" written over %3 ends as \"%4\"")
                                  .arg(nameOf(field), written, before.toString(), field.text());
                }
            });
        });
        QVERIFY(fields > 10);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv) {
    // The system's locale is German, as on an engineer's desktop in Germany,
    // whatever the machine running the test has.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LC_NUMERIC", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    QApplication application(argc, argv);
    WindowNumberEntryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_number_entry.moc"
