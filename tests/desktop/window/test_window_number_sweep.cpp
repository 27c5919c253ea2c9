// The number sweep: strings as users write them (plain, signed, spaced, with
// an exponent, a decimal comma, thousands grouped, too many decimals, out of
// range, nothing, pasted) typed into every number field of the window, found
// by walking its widget tree, so that a field added later is swept too. Each
// field keeps what the string means when its range and decimals hold it, and
// otherwise keeps its value and says why: a notice in the status bar, the
// field marked with the notice in its tooltip. Nothing typed is dropped from
// view while typing. The sweep runs under a German system locale
// (de_DE.UTF-8, which writes a decimal comma and a point between thousands)
// in the default language, and again in a child process of its own under
// C.UTF-8 in English: the system locale is read once, when Qt starts.
#include "window_rig.h"

#include "core/language.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProcess>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// The system locale of a child run; the parent runs under the German one.
const char* const kLocaleVariable = "TOVRIN_NUMBER_SWEEP_LOCALE";
const QByteArray kGermanLocale = QByteArrayLiteral("de_DE.UTF-8");
const QByteArray kCLocale = QByteArrayLiteral("C.UTF-8");

enum class Entry { typedThenEnter, typedThenTab, pastedThenEnter, pastedThenTab };

// What a string means: no number at all (NaN), or a value and the decimal
// places it needs to be held exactly.
struct Meaning {
    double value = std::numeric_limits<double>::quiet_NaN();
    int decimals = 0;
};

Meaning none() {
    return {};
}

void rows() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("entry");
    const auto row = [](const char* name, const char* text, Meaning meaning, Entry entry) {
        QTest::newRow(name) << QString::fromUtf8(text) << meaning.value << meaning.decimals << static_cast<int>(entry);
    };
    row("plain whole", "3", {3, 0}, Entry::typedThenEnter);
    row("plain decimal", "2.5", {2.5, 1}, Entry::typedThenTab);
    row("signed plus", "+4", {4, 0}, Entry::typedThenEnter);
    row("signed minus", "-1.5", {-1.5, 1}, Entry::typedThenEnter);
    row("spaced", " 6 ", {6, 0}, Entry::typedThenTab);
    row("exponent, negative", "1.5e-3", {0.0015, 4}, Entry::typedThenEnter);
    row("exponent, whole", "1e3", {1000, 0}, Entry::typedThenTab);
    row("exponent, capital and signed", "2.5E+1", {25, 0}, Entry::typedThenEnter);
    row("exponent, finer than any field", "1e-9", {1e-9, 9}, Entry::typedThenEnter);
    row("decimal comma", "7,5", none(), Entry::typedThenEnter);
    row("thousands grouped", "1,000", none(), Entry::typedThenTab);
    row("too many decimals", "12.345678901", {12.345678901, 9}, Entry::typedThenEnter);
    row("trailing zeros", "12.5000000", {12.5, 1}, Entry::typedThenTab);
    row("out of range", "1e20", {1e20, 0}, Entry::typedThenEnter);
    row("empty", "", none(), Entry::typedThenTab);
    row("space inside", "2 5", none(), Entry::typedThenEnter);
    row("letters", "12abc", none(), Entry::typedThenTab);
    row("pasted exponent", "1.5e-3", {0.0015, 4}, Entry::pastedThenTab);
    row("pasted comma", "7,5", none(), Entry::pastedThenEnter);
    row("pasted too many decimals", "0.1234567", {0.1234567, 7}, Entry::pastedThenEnter);
}

QString nameOf(const QWidget& field) {
    return field.objectName().isEmpty() ? QString::fromLatin1(field.metaObject()->className()) : field.objectName();
}

// Whether the field can hold the meaning exactly: within its range, with no
// more decimals than it keeps.
bool holds(const QAbstractSpinBox& field, const Meaning& meaning) {
    if (std::isnan(meaning.value)) {
        return false;
    }
    if (const auto* whole = qobject_cast<const QSpinBox*>(&field)) {
        return meaning.decimals == 0 && meaning.value >= whole->minimum() && meaning.value <= whole->maximum();
    }
    const auto& decimal = static_cast<const QDoubleSpinBox&>(field);
    return meaning.decimals <= decimal.decimals() && meaning.value >= decimal.minimum() &&
           meaning.value <= decimal.maximum();
}

// The window as the program builds it in language, shown; none when it
// never showed.
std::unique_ptr<MainWindow> shownWindowIn(const QString& language) {
    installLanguage(qApp, language);
    auto window = makeWindow();
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) ? std::move(window) : nullptr;
}

// Types text into the field as entry says and ends the entry; what the field
// showed before the entry ended.
QString enter(QAbstractSpinBox& field, const QString& text, Entry entry) {
    field.selectAll();
    auto* edit = field.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (entry == Entry::typedThenEnter || entry == Entry::typedThenTab) {
        QTest::keyClicks(&field, text);
        if (text.isEmpty()) {
            QTest::keyClick(&field, Qt::Key_Delete);
        }
    } else {
        edit->insert(text); // as the context menu's paste does
    }
    const QString shown = field.property("cleanText").toString();
    if (entry == Entry::typedThenEnter || entry == Entry::pastedThenEnter) {
        QTest::keyClick(&field, Qt::Key_Return);
    } else {
        QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&field, &leaving);
    }
    return shown;
}

// Sweeps the string over every number field of the window; the faults found,
// one line each.
QStringList sweep(MainWindow& window, const QString& text, const Meaning& meaning, Entry entry) {
    QStringList faults;
    QStatusBar* bar = window.statusBar();
    bool swept = false;
    for (QAbstractSpinBox* field : window.findChildren<QAbstractSpinBox*>()) {
        if ((qobject_cast<QSpinBox*>(field) == nullptr && qobject_cast<QDoubleSpinBox*>(field) == nullptr) ||
            field->isReadOnly()) {
            continue;
        }
        swept = true;
        const QString name = nameOf(*field);
        field->ensurePolished(); // as shown, before the user can type into it
        const bool enabled = field->isEnabled();
        const QVariant held = field->property("value");
        const QString heldText = field->text();
        field->setEnabled(true);
        bar->clearMessage();
        {
            // The window's handlers see nothing of the sweep.
            const QSignalBlocker blocker(field);
            const QString shown = enter(*field, text, entry);
            const double value = field->property("value").toDouble();
            const bool marked = field->property("entryRefused").toBool();
            if (shown != text.trimmed()) {
                faults << QStringLiteral("%1: \"%2\" shows \"%3\" while typed").arg(name, text, shown);
            }
            if (holds(*field, meaning)) {
                if (std::abs(value - meaning.value) > 1e-12 * std::max(1.0, std::abs(meaning.value))) {
                    faults << QStringLiteral("%1: \"%2\" keeps %3").arg(name, text).arg(value, 0, 'g', 17);
                }
                if (marked || !bar->currentMessage().isEmpty()) {
                    faults << QStringLiteral("%1: \"%2\" taken, but refused: \"%3\"").arg(name, text, bar->currentMessage());
                }
            } else {
                if (field->property("value") != held || field->text() != heldText) {
                    faults << QStringLiteral("%1: \"%2\" over \"%3\" keeps %4 (\"%5\")")
                                  .arg(name, text, heldText)
                                  .arg(value, 0, 'g', 17)
                                  .arg(field->text());
                }
                const QString notice = bar->currentMessage();
                if (notice.isEmpty() || !marked || field->toolTip() != notice) {
                    faults << QStringLiteral("%1: \"%2\" refused without a word: notice \"%3\", marked %4, tooltip \"%5\"")
                                  .arg(name, text, notice)
                                  .arg(marked)
                                  .arg(field->toolTip());
                }
            }
            field->setProperty("value", held);
        }
        field->setEnabled(enabled);
    }
    if (!swept) {
        faults << QStringLiteral("no number field found");
    }
    return faults;
}

} // namespace

class NumberSweepTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateWindowHome> home_;
    std::unique_ptr<MainWindow> window_;

private slots:
    void initTestCase() {
        const bool german = qgetenv("LANG") == kGermanLocale;
        QCOMPARE(QLocale::system().decimalPoint(), german ? QStringLiteral(",") : QStringLiteral("."));
        home_ = std::make_unique<PrivateWindowHome>();
        window_ = shownWindowIn(german ? QStringLiteral("zh_CN") : QStringLiteral("en"));
        QVERIFY(window_ != nullptr);
    }
    void cleanupTestCase() {
        window_.reset();
        home_.reset();
    }

    void everyNumberFieldKeepsWhatIsMeantOrSaysWhyNot_data() { rows(); }
    void everyNumberFieldKeepsWhatIsMeantOrSaysWhyNot() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(int, entry);
        const QStringList faults = sweep(*window_, text, Meaning{value, decimals}, static_cast<Entry>(entry));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv) {
    // The system's locale, whatever the machine running the test has.
    const QByteArray child = qgetenv(kLocaleVariable);
    const QByteArray locale = child.isEmpty() ? kGermanLocale : child;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        qputenv(variable, locale);
    }
    QApplication application(argc, argv);
    NumberSweepTest test;
    int failures = QTest::qExec(&test, argc, argv);
    if (child.isEmpty()) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kLocaleVariable), QString::fromLatin1(kCLocale));
        run.setProcessEnvironment(environment);
        run.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        const bool ended = run.waitForFinished(-1) && run.exitStatus() == QProcess::NormalExit;
        failures += ended ? run.exitCode() : 1;
    }
    return failures;
}

#include "test_window_number_sweep.moc"
