// Choosing the instrument's ports from the system's serial-port listing.
#include "sources/vmt620/serial_enumeration.h"

#include <QtTest>

using namespace tovrin::vmt620;

// QtTest keeps data columns as QVariants, so the vector type must be known to the meta-type
// system. The macro belongs at global scope, outside the namespace below.
Q_DECLARE_METATYPE(std::vector<SerialPortListing>)

namespace {

// Both ids are the instrument's, so in rows built with this only the path and the order can decide
// the outcome.
SerialPortListing instrumentPort(const std::string& path, const std::string& serial) {
    return {path, kInstrumentVendorId, kInstrumentProductId, serial};
}

// Keeps the order of the endpoints, so comparing the lists also checks the sorting. An empty
// serial number leaves a bare trailing "=", as in "/dev/ttyACM3=".
QStringList describe(const std::vector<SerialEndpoint>& endpoints) {
    QStringList list;
    for (const SerialEndpoint& endpoint : endpoints) {
        list.append(QString::fromStdString(endpoint.devicePath + "=" + endpoint.usbSerialNumber));
    }
    return list;
}

} // namespace

class SerialEnumerationTest : public QObject {
    Q_OBJECT

private slots:
    void selectsInstrumentPorts_data() {
        QTest::addColumn<std::vector<SerialPortListing>>("listing");
        QTest::addColumn<QStringList>("endpoints");

        QTest::newRow("instrument with serial number")
            << std::vector<SerialPortListing>{instrumentPort("/dev/ttyACM0", "VMT620-0042")}
            << QStringList{"/dev/ttyACM0=VMT620-0042"};
        QTest::newRow("instrument without serial number")
            << std::vector<SerialPortListing>{instrumentPort("/dev/ttyACM3", "")} << QStringList{"/dev/ttyACM3="};
        // This row and the next get one id wrong at a time while path and other id fit, so a check
        // that drops either id fails here.
        QTest::newRow("other product of the vendor")
            << std::vector<SerialPortListing>{{"/dev/ttyACM0", kInstrumentVendorId, 0x5740, "X"}} << QStringList{};
        QTest::newRow("other vendor")
            << std::vector<SerialPortListing>{{"/dev/ttyACM0", 0x2341, kInstrumentProductId, "X"}} << QStringList{};
        // The second port has the right vendor but no product id: half a match is refused too.
        QTest::newRow("no USB ids")
            << std::vector<SerialPortListing>{{"/dev/ttyACM0", std::nullopt, std::nullopt, ""},
                                              {"/dev/ttyACM1", kInstrumentVendorId, std::nullopt, ""}}
            << QStringList{};
        // The ids all fit, so only the path can refuse these: "/dev/ttyACM" lacks a number, and
        // "/tmp/dev/ttyACM0" contains the pattern without starting with it.
        QTest::newRow("not an ACM node")
            << std::vector<SerialPortListing>{instrumentPort("/dev/ttyUSB0", "A"), instrumentPort("/dev/ttyS0", "B"),
                                              instrumentPort("/dev/ttyACM", "C"),
                                              instrumentPort("/tmp/dev/ttyACM0", "D")}
            << QStringList{};
        // Compared as text, '1' comes before '2', so ttyACM10 lands ahead of ttyACM2.
        QTest::newRow("sorted by path, byte by byte")
            << std::vector<SerialPortListing>{instrumentPort("/dev/ttyACM10", "C"), instrumentPort("/dev/ttyACM2", "B"),
                                              instrumentPort("/dev/ttyACM1", "A")}
            << QStringList{"/dev/ttyACM1=A", "/dev/ttyACM10=C", "/dev/ttyACM2=B"};
        // "first" wins by its place in the listing, even though the result is sorted by path
        // afterwards.
        QTest::newRow("path listed twice: first kept")
            << std::vector<SerialPortListing>{instrumentPort("/dev/ttyACM1", "first"),
                                              instrumentPort("/dev/ttyACM0", "zero"),
                                              instrumentPort("/dev/ttyACM1", "second")}
            << QStringList{"/dev/ttyACM0=zero", "/dev/ttyACM1=first"};
        QTest::newRow("empty listing") << std::vector<SerialPortListing>{} << QStringList{};
    }

    void selectsInstrumentPorts() {
        QFETCH(std::vector<SerialPortListing>, listing);
        QFETCH(QStringList, endpoints);
        QCOMPARE(describe(selectInstrumentEndpoints(listing)), endpoints);
    }

    // The system listing itself works on any machine, instrument or not.
    void enumeratesThisComputer() {
        // With no instrument attached the loop body does not run, and the test then shows only
        // that the listing returns without throwing.
        for (const SerialEndpoint& endpoint : enumerateSerialEndpoints()) {
            QVERIFY(endpoint.devicePath.starts_with("/dev/ttyACM"));
        }
    }
};

QTEST_APPLESS_MAIN(SerialEnumerationTest)
#include "test_serial_enumeration.moc"
