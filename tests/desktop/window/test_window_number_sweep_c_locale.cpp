// The number sweep (number_sweep.h) on a system whose locale writes numbers as the window does (C.UTF-8), in English.
#include "number_sweep.h"

using namespace testsupport;
using namespace testsupport::number_sweep;
using namespace tovrin::desktop;

class NumberSweepCLocaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateWindowHome> home_;
    std::unique_ptr<MainWindow> window_;

private slots:
    void initTestCase() {
        QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral("."));
        home_ = std::make_unique<PrivateWindowHome>();
        window_ = shownWindowIn(QStringLiteral("en"));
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
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LC_NUMERIC", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    QApplication application(argc, argv);
    NumberSweepCLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_number_sweep_c_locale.moc"
