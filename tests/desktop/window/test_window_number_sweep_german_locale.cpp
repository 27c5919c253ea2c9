// The number sweep (number_sweep.h) on a German system (de_DE.UTF-8), which writes a decimal comma and a point between thousands, in the default language.
#include "number_sweep.h"

using namespace testsupport;
using namespace testsupport::number_sweep;
using namespace tovrin::desktop;

class NumberSweepGermanLocaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateWindowHome> home_;
    std::unique_ptr<MainWindow> window_;

private slots:
    void initTestCase() {
        QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
        home_ = std::make_unique<PrivateWindowHome>();
        window_ = shownWindowIn(QStringLiteral("zh_CN"));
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
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LC_NUMERIC", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    QApplication application(argc, argv);
    NumberSweepGermanLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_number_sweep_german_locale.moc"
