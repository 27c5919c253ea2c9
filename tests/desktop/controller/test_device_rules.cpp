// The rules the controller applies to what an instrument reports about
// itself: the serial number inside its USB serial number, what its firmware
// version implies, and how a TEDS read is told apart and described.
#include "desktop/controller/firmware_details.h"
#include "desktop/controller/teds_read_record.h"
#include "desktop/controller/usb_serial_number.h"

#include <QtTest>

using namespace tovrin::desktop;

// Feeds fixed inputs to the controller's free functions and compares the exact results, so no
// controller, bus or device is built. A slot ending in _data fills a table, and Qt Test then calls
// the slot of the same name once per row; QFETCH reads the columns back by name and type, so a
// change to a column must be made in both slots. The last two slots build a TEDS read by hand
// instead. Nothing is shared between slots, so they can run alone or in another order.
class DeviceRulesTest : public QObject {
    Q_OBJECT

private slots:
    void serialNumberFromUsbSerial_data() {
        QTest::addColumn<QString>("usbSerial");
        QTest::addColumn<QString>("serial");
        // After the prefix, _2D is the hexadecimal code of a dash, so AB_2D12 gives AB-12; the
        // plain dash at the end is not part of the serial.
        QTest::newRow("escaped dash, trailing dash dropped") << "VMT620-AB_2D12-" << "AB-12";
        QTest::newRow("lower-case escape") << "VMT620-A_2e1" << "A.1";
        QTest::newRow("plain") << "VMT620-S1" << "S1";
        QTest::newRow("prefix alone") << "VMT620-" << "";
        QTest::newRow("prefix and dash") << "VMT620--" << "";
        // UID- followed by 24 characters counts as no serial, with or without a closing dash. The
        // length decides: UID-12 below is kept whole.
        QTest::newRow("chip identity") << "VMT620-UID-" + QString(24, 'F') << "";
        QTest::newRow("chip identity with dash") << "VMT620-UID-" + QString(24, 'F') + "-" << "";
        QTest::newRow("UID- of another length is a serial") << "VMT620-UID-12" << "UID-12";
        // One bad escape empties the whole result: A_0A gives an empty serial, not "A". The rows
        // cover codes 0, 10 and 127, a cut escape and a wrong digit.
        QTest::newRow("escape of a control character") << "VMT620-A_0A" << "";
        QTest::newRow("escape cut short") << "VMT620-A_7" << "";
        QTest::newRow("escape of code 0") << "VMT620-A_00" << "";
        QTest::newRow("escape of code 127") << "VMT620-A_7F" << "";
        QTest::newRow("non-hexadecimal escape") << "VMT620-A_G1" << "";
        QTest::newRow("another prefix") << "STM32-AB12" << "";
        QTest::newRow("too short") << "VMT62" << "";
    }

    void serialNumberFromUsbSerial() {
        QFETCH(QString, usbSerial);
        QFETCH(QString, serial);
        // The slot has the same name as the function under test, so the namespace is needed here:
        // the bare name would find the slot, which takes no arguments.
        QCOMPARE(QString::fromStdString(tovrin::desktop::serialNumberFromUsbSerial(usbSerial.toStdString())), serial);
    }

    void firmwareDetails_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("basis");
        const QString reset = "adc-reset-offset-v1";
        const QString chop = "adc-reset-offset-v1/low-sinc1-chop-v1";
        // The rows stand on both sides of each step. The limit goes from 10 to 11 points at patch
        // 8, and the basis changes at 9, 10 and 20.
        QTest::newRow("0.17.7") << 0 << 17 << 7 << 10 << "";
        QTest::newRow("0.17.8") << 0 << 17 << 8 << 11 << "";
        QTest::newRow("0.17.9") << 0 << 17 << 9 << 11 << reset;
        QTest::newRow("0.17.10") << 0 << 17 << 10 << 11 << chop;
        QTest::newRow("0.17.19") << 0 << 17 << 19 << 11 << chop;
        QTest::newRow("0.17.20") << 0 << 17 << 20 << 11 << "";
        // Patch 30 is above 8, yet the limit is 10, because the lower minor number decides first.
        QTest::newRow("0.16.30") << 0 << 16 << 30 << 10 << "";
        // In 1.0 the chop basis reaches up to patch 99 and not just 19 as in 0.17; from 100 it is
        // empty again.
        QTest::newRow("1.0.0") << 1 << 0 << 0 << 11 << chop;
        QTest::newRow("1.0.99") << 1 << 0 << 99 << 11 << chop;
        QTest::newRow("1.0.100") << 1 << 0 << 100 << 11 << "";
    }

    void firmwareDetails() {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, patch);
        QFETCH(int, points);
        QFETCH(QString, basis);
        const FirmwareVersion version{unsigned(major), unsigned(minor), unsigned(patch)};
        // QCOMPARE wants one type on both sides, hence the cast of the int column.
        QCOMPARE(calibrationPointLimit(version), std::uint32_t(points));
        QCOMPARE(rawCodeBasis(version), basis);
    }

    void tedsStatusText_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "1-Wire 通信失败";
        QTest::newRow("2") << 2 << "未检测到 TEDS 芯片（可能未接传感器或传感器不带 TEDS）";
        QTest::newRow("7") << 7 << "不支持的 1-Wire 芯片类型";
        QTest::newRow("other code") << 9 << "状态码 9";
        // Codes without a text of their own, here 9 and 0, fall back to one that carries the
        // number.
        QTest::newRow("0 without an answer") << 0 << "状态码 0";
    }

    void tedsStatusText() {
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(tovrin::desktop::tedsStatusText(std::uint8_t(status)), text);
    }

    // The signature tells sensor memories apart: serial and every raw byte.
    void tedsSignatureAndRecord() {
        tovrin::vmt620::TedsReadResult read;
        read.received = true;
        read.serialNumber = 4321;
        read.templateId = 33;
        read.image = {0x0a, 0xff, 0x00};
        // The signature is the decimal serial, a colon and two lower-case digits per byte. Leading
        // zeros stay: 0a, ff, 00 give "0aff00".
        QCOMPARE(tedsSignature(read), std::string("4321:0aff00"));
        QVERIFY(isValidTedsRead(read));
        tovrin::vmt620::TedsReadResult other = read;
        other.image.back() = 0x01;
        QVERIFY(tedsSignature(other) != tedsSignature(read));

        const QJsonObject record = tedsLogRecord("dev/ch1", read);
        QCOMPARE(record.value("channel").toString(), QString("dev/ch1"));
        QCOMPARE(record.value("status").toInt(), 0);
        // The serial is written as text, while rawBytes below is the number of bytes in the image,
        // 3, and not the bytes themselves.
        QCOMPARE(record.value("serial").toString(), QString("4321"));
        QCOMPARE(record.value("templateId").toInt(), 33);
        // A template number of 33 alone is not enough: no record was set on this read, so
        // hasTemplate is false.
        QCOMPARE(record.value("hasTemplate").toBool(), false);
        QCOMPARE(record.value("rawBytes").toInt(), 3);

        read.received = false;
        QVERIFY(!isValidTedsRead(read));
        // Put back first, so that the last check can fail on the status alone.
        read.received = true;
        read.status = 2;
        QVERIFY(!isValidTedsRead(read));
    }

    void nameplateNotice() {
        tovrin::vmt620::TedsReadResult read;
        read.serialNumber = 77;
        tovrin::vmt620::TedsRecord record;
        record.unitCode = 4;
        record.sensitivityMvPerV = 2.5;
        record.fullScale = 1234.5678;
        read.record = record;
        // The sensitivity gets four decimals, 2.5 becoming 2.5000, the full scale 1234.5678 is
        // rounded to 1234.57, and unit code 4 gives N.
        QCOMPARE(fillTedsNameplateNotice("SN %1, %2 mV/V, %3 %4", read), QString("SN 77, 2.5000 mV/V, 1234.57 N"));
    }
};

QTEST_GUILESS_MAIN(DeviceRulesTest)
#include "test_device_rules.moc"
