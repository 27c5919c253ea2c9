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
template <typename Field, typename Probe>
void probeQuietly(Field& field, Probe probe) {
    field.ensurePolished(); // as shown, before the user can type into it
    const bool enabled = field.isEnabled();
    const auto value = field.value();
    field.setEnabled(true);
    {
        const QSignalBlocker blocker(&field);
        probe();
        field.setValue(value);
    }
    field.setEnabled(enabled);
}

// Types text over the field's whole text and lets it read the result.
void typeInto(QAbstractSpinBox& field, const QString& text) {
    field.selectAll();
    QTest::keyClicks(&field, text);
    field.interpretText();
}

// Pastes text over the field's whole text.
void pasteInto(QAbstractSpinBox& field, const QString& text) {
    auto* edit = field.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    edit->selectAll();
    edit->insert(text);
    field.interpretText();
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
                typeInto(*field, text);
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
    // decimal comma, thousands grouped) is refused whole, in every number
    // field, whole numbers and decimals alike.
    void aValueWithASeparatorIsRefusedWhole_data() { everyLanguage(); }
    void aValueWithASeparatorIsRefusedWhole() {
        QFETCH(QString, language);
        PrivateWindowHome home;
        const std::unique_ptr<MainWindow> window = shownWindowIn(language);
        QVERIFY(window != nullptr);

        QStringList faults;
        int fields = 0;
        const auto refuses = [&](auto& field, const QString& pasted) {
            const auto before = field.value();
            pasteInto(field, pasted);
            if (field.value() != before || field.text().contains(QLatin1Char(','))) {
                faults << QStringLiteral("%1: \"%2\" pasted over %3 shows \"%4\"")
                              .arg(nameOf(field), pasted)
                              .arg(before)
                              .arg(field.text());
            }
            ++fields;
        };
        for (QDoubleSpinBox* field : window->findChildren<QDoubleSpinBox*>()) {
            probeQuietly(*field, [&] { refuses(*field, QStringLiteral("2,5")); });
        }
        for (QSpinBox* field : window->findChildren<QSpinBox*>()) {
            probeQuietly(*field, [&] { refuses(*field, QStringLiteral("1,000")); });
        }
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
