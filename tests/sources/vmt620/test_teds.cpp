// Decoding TEDS images of bridge sensors, the instrument's TEDS answer, and
// the image encoder.
#include "frame_builder.h"
#include "sources/vmt620/civil_date.h"
#include "sources/vmt620/teds.h"
#include "sources/vmt620/teds_names.h"
#include "teds_fixture.h"

#include <QtTest>

#include <cmath>

using namespace tovrin::vmt620;
using namespace vmt620_test;

namespace {

// An empty optional means that the image holds no usable bridge template; the tests treat that as
// a normal result, not as an error.
std::optional<TedsRecord> decode(const Bytes& image) {
    return decodeTeds(image.data(), image.size());
}

// A specification that the encoder accepts; tests change single fields of it. Several values sit
// at the top of their bit fields: serial 16777215 is 2^24 - 1 and location 2047 is 2^11 - 1. The
// range is asymmetric so that a mix-up of its ends shows, and the initials are lower case because
// the encoder raises them.
TedsImageSpec loadCell() {
    TedsImageSpec spec;
    spec.manufacturerId = 14000;
    spec.modelNumber = 1234;
    spec.versionLetter = 'C';
    spec.versionNumber = 7;
    spec.serialNumber = 16777215;
    spec.manufacturerText = "TOVRIN";
    spec.modelText = "LC-500";
    spec.typeText = "S-beam";
    spec.unitCode = 4;
    spec.physicalMin = -500;
    spec.physicalMax = 1000;
    spec.sensitivityMvPerV = 2.0;
    spec.bridgeType = 2;
    spec.bridgeImpedanceOhms = 350;
    spec.responseTimeSeconds = 0.001;
    spec.excitationNominalVolts = 5;
    spec.excitationMinVolts = 1;
    spec.excitationMaxVolts = 10;
    // Days are counted from 1998-01-01: 27 years of 365 days plus 7 leap days make 9862, which is
    // 2025-01-01.
    spec.calibrationDays = 9862;
    spec.calibrationInitials = "jqx";
    spec.calibrationPeriodDays = 365;
    spec.measurementLocationId = 2047;
    return spec;
}

// A plain-form image of a 0..10000 N template with calibration block and the
// given user text.
Bytes newtonImageWithUserText(unsigned unit, const std::string& text) {
    // The arguments are body length in bytes, unit, physical range and electrical range in V/V, so
    // 0.002 means 2 mV/V. A body of 116 bytes is what a full 128-byte image holds after 8 basic
    // bytes and 4 page checksums.
    TedsBits bits = bridgeTemplate(116, unit, 0.0f, 10000.0f, 0.0f, 0.002f);
    // Selector 3 in bits 253 and 254 announces user text, which starts at bit 255 with 7 bits for
    // each character. With selector 0 the text stays empty.
    bits.put(253, 2, 3);
    bits.putText(255, text);
    return plainImage(bits.bytes());
}

// Builds an instrument answer: a 44-byte header followed by the image. The serial number in the
// header differs from the one loadCell() puts into the image, so a test can tell which of the two
// the parser reports.
Bytes tedsFrame(std::uint8_t templateId, const Bytes& image) {
    Bytes frame = frameOf(0x84, 44 + image.size());
    frame[2] = 0x2D;
    frame[3] = templateId;
    putU16(frame, 4, 14000);
    putU16(frame, 6, 1234);
    frame[8] = 'C';
    frame[9] = 7;
    // The 24-bit serial number is stored low byte first, giving 0x123456.
    frame[10] = 1;
    frame[11] = 0x56;
    frame[12] = 0x34;
    frame[13] = 0x12;
    putText(frame, 14, "firmware text");
    // The 64-bit ROM number is sent as two words, the low half first.
    putU32(frame, 34, 0x89ABCDEF);
    putU32(frame, 38, 0x01234567);
    // The parser checks this length against the bytes that follow the header; responseRefusals
    // overwrites it to provoke a mismatch.
    putU16(frame, 42, static_cast<std::uint16_t>(image.size()));
    std::copy(image.begin(), image.end(), frame.begin() + 44);
    return frame;
}

} // namespace

// The encoder is checked in two ways: against raw bytes and by reading its images back. The
// decoder is also fed images assembled bit by bit with bridgeTemplate(), so that an error shared
// by encoder and decoder would still show. Template bit positions recur throughout: unit at 10,
// physical range at 16, electrical selector at 80, bridge selector at 146, calibration date at
// 199, initials at 215, and user selector at 253.
class TedsTest : public QObject {
    Q_OBJECT

private slots:
    void encodedImageDecodesBack() {
        const TedsImageSpec spec = loadCell();
        const Bytes image = encodeTeds(spec);
        QCOMPARE(image.size(), kTedsImageSize);
        // The image consists of four 32-byte pages, and the checksum byte of each makes the page
        // sum a multiple of 256.
        for (std::size_t page = 0; page < 128; page += 32) {
            unsigned sum = 0;
            for (std::size_t i = page; i < page + 32; ++i) {
                sum += image[i];
            }
            QCOMPARE(sum % 256, 0U);
        }
        // Basic TEDS: manufacturer, model, version letter and number, serial.
        const std::uint64_t basic = [&] {
            std::uint64_t value = 0;
            for (int i = 7; i >= 0; --i) {
                value = (value << 8) | image[static_cast<std::size_t>(i)];
            }
            return value;
        }();
        QCOMPARE(basic & 0x3FFF, std::uint64_t{14000});
        QCOMPARE((basic >> 14) & 0x7FFF, std::uint64_t{1234});
        // Letters are stored as their place in the alphabet, so 'C' is 3 and 0 is left for "no
        // letter".
        QCOMPARE((basic >> 29) & 0x1F, std::uint64_t{3});
        QCOMPARE((basic >> 34) & 0x3F, std::uint64_t{7});
        QCOMPARE(basic >> 40, std::uint64_t{16777215});
        QCOMPARE(tedsTemplateId(image.data(), image.size()), std::uint8_t{33});

        const std::optional<TedsRecord> record = decode(image);
        QVERIFY(record);
        QVERIFY(record->valid);
        QCOMPARE(int(record->unitCode), 4);
        QCOMPARE(record->physicalMin, -500.0);
        QCOMPARE(record->physicalMax, 1000.0);
        // Full scale is 1000 here, not the span of 1500.
        QCOMPARE(record->fullScale, 1000.0);
        // The electrical ends follow from the sensitivity at full scale: -500 / 1000 * 2.0 gives
        // -1.0 mV/V and 1000 / 1000 * 2.0 gives 2.0 mV/V. They are stored as floats, hence the
        // tolerance.
        QVERIFY(std::abs(record->electricalMinMvPerV + 1.0) < 1e-6);
        QVERIFY(std::abs(record->electricalMaxMvPerV - 2.0) < 1e-6);
        QVERIFY(std::abs(record->sensitivityMvPerV - 2.0) < 1e-6);
        QCOMPARE(int(record->bridgeType), 2);
        // Impedance and excitation are stored as step counts n meaning 0.1 + 0.1 * n, so 350 ohms
        // is step 3499 and 5 V is step 49.
        QVERIFY(std::abs(record->bridgeImpedanceOhms - 350.0) < 1e-9);
        // The response time is kept on a logarithmic scale of 1.3^n microseconds. The nearest step
        // to 1 ms is 26, so about 0.92 ms is read back, not the value given.
        QCOMPARE(record->responseTimeSeconds, std::pow(1.3, 26) * 1e-6); // round(26.33)
        QVERIFY(std::abs(record->excitationNominalVolts - 5.0) < 1e-9);
        QVERIFY(std::abs(record->excitationMinVolts - 1.0) < 1e-9);
        QVERIFY(std::abs(record->excitationMaxVolts - 10.0) < 1e-9);
        QCOMPARE(record->calibrationDays, std::uint16_t{9862});
        QCOMPARE(record->calibrationDate, std::string("2025-01-01"));
        QCOMPARE(record->calibrationInitials, std::string("JQX"));
        QCOMPARE(record->calibrationPeriodDays, std::uint16_t{365});
        QCOMPARE(record->measurementLocationId, std::uint16_t{2047});
        // The three texts travel as KEY=value entries joined by semicolons. Unit 4 is the newton,
        // which the template can express itself, so no UNIT entry is added.
        QCOMPARE(record->userText, std::string("MFR=TOVRIN;MODEL=LC-500;TYPE=S-beam"));
        QCOMPARE(record->manufacturerText, std::string("TOVRIN"));
        QCOMPARE(record->modelText, std::string("LC-500"));
        QCOMPARE(record->typeText, std::string("S-beam"));
    }

    // Values too large for their bit field are clamped and texts are cleaned, without an
    // exception. This differs from encoderRefusals, where a wrong value would change the identity
    // or the measurement.
    void encoderLimitsAndCleansFields() {
        TedsImageSpec spec = loadCell();
        spec.versionLetter = ' ';
        spec.bridgeImpedanceOhms = 1e12;          // beyond 18 bits
        spec.responseTimeSeconds = 1e-9;          // below one microsecond
        spec.excitationNominalVolts = std::nan(""); // not a step count
        spec.excitationMaxVolts = 1000;           // beyond 9 bits
        // The letter is raised to 'A', the digit has no code and becomes a space, and trailing
        // spaces are trimmed when reading.
        spec.calibrationInitials = "a1";
        spec.calibrationPeriodDays = 60000;
        spec.measurementLocationId = 60000;
        // Semicolon and equals sign would break the entry syntax, so they are removed along with
        // control and non-ASCII characters and the outer spaces, leaving "ACM".
        spec.manufacturerText = " A;C=M\x01\xE4 ";
        spec.modelText = "  ";
        spec.typeText = std::string(200, 'x');
        const Bytes image = encodeTeds(spec);
        // The letter occupies bits 29 to 33 of the basic block: the top three bits of byte 3 and
        // the low two of byte 4.
        QCOMPARE((image[3] >> 5) | ((image[4] & 0x3) << 3), 0); // no version letter
        const std::optional<TedsRecord> record = decode(image);
        QVERIFY(record);
        // The largest 18-bit step is 262143, which stands for 26214.4 ohms.
        QVERIFY(std::abs(record->bridgeImpedanceOhms - (0.1 + 0.1 * 262143)) < 1e-6);
        QCOMPARE(record->responseTimeSeconds, 1e-6);
        // A NaN ends up as step 0, which reads back as 0.1 V and not as zero.
        QVERIFY(std::abs(record->excitationNominalVolts - 0.1) < 1e-12);
        QVERIFY(std::abs(record->excitationMaxVolts - (0.1 + 0.1 * 511)) < 1e-9);
        QCOMPARE(record->calibrationInitials, std::string("A")); // "A", space, space
        QCOMPARE(record->calibrationPeriodDays, std::uint16_t{4095});
        QCOMPARE(record->measurementLocationId, std::uint16_t{2047});
        // The text stops after 95 characters; the empty model entry is left out.
        const std::string expected = ("MFR=ACM;TYPE=" + std::string(200, 'x')).substr(0, 95);
        // The prefix takes 13 characters, leaving 82 for the x's. From bit 255 on, 95 characters
        // of 7 bits end at bit 920 of 928, so one more 7-bit character would still fit.
        QCOMPARE(record->userText, expected);
        QCOMPARE(record->manufacturerText, std::string("ACM"));
        QCOMPARE(record->modelText, std::string());
    }

    void forceUnitTravelsAsNewtonsWithUserEntry() {
        TedsImageSpec spec = loadCell();
        // Code 47 is outside the template's own unit list, so the encoder stores the range in
        // newtons and adds the entry UNIT=kN; the decoder reverses both.
        spec.unitCode = 47; // kN
        spec.physicalMin = 0;
        spec.physicalMax = 10;
        spec.manufacturerText.clear();
        spec.modelText.clear();
        spec.typeText.clear();
        const Bytes image = encodeTeds(spec);
        // Template unit at template bits 10..15 (image byte 10 in paged form).
        QCOMPARE(image[10] >> 2, 4);
        float maximum = 0;
        // The template starts at image byte 9, after 8 basic bytes and the page checksum. Bit 48
        // is template byte 6 and therefore image byte 15; the float is stored low byte first.
        const std::uint32_t raw = static_cast<std::uint32_t>(image[15]) | (static_cast<std::uint32_t>(image[16]) << 8) |
                                  (static_cast<std::uint32_t>(image[17]) << 16) |
                                  (static_cast<std::uint32_t>(image[18]) << 24);
        maximum = std::bit_cast<float>(raw); // template bits 48..79 = image bytes 15..18
        QCOMPARE(maximum, 10000.0f);
        const std::optional<TedsRecord> record = decode(image);
        QVERIFY(record);
        QCOMPARE(record->userText, std::string("UNIT=kN"));
        QCOMPARE(int(record->unitCode), 47);
        QCOMPARE(record->physicalMin, 0.0);
        QCOMPARE(record->physicalMax, 10.0);
        QCOMPARE(record->fullScale, 10.0);
        // The sensitivity refers to full scale, so changing the unit of the range leaves it as it
        // was.
        QVERIFY(std::abs(record->sensitivityMvPerV - 2.0) < 1e-6);
    }

    void userUnitEntry_data() {
        QTest::addColumn<int>("templateUnit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("unitCode");
        QTest::addColumn<double>("maximum");
        // The symbol is matched without regard to case, and the range is converted with it: 10000
        // N become 10 kN.
        QTest::newRow("unit=kn in newtons") << 4 << "unit=kn" << 47 << 10.0;
        // Since case is ignored, "MN" means the millinewton, not the meganewton, which is why
        // 10000 N become 10000000. Spaces around key and value do not count.
        QTest::newRow("spaced and mixed case") << 4 << " Unit = MN " << 50 << 10000000.0;
        QTest::newRow("gram-force") << 4 << "UNIT=gf" << 46 << 10000.0 / 0.00980665;
        // An entry that cannot be used is ignored and leaves the range in newtons; it does not
        // make the image invalid.
        QTest::newRow("unknown symbol") << 4 << "UNIT=lbf" << 4 << 10000.0;
        QTest::newRow("empty value keeps newtons") << 4 << "UNIT=" << 4 << 10000.0;
        // The entry applies just to templates whose own unit is the newton; with unit 12 there is
        // no force to convert.
        QTest::newRow("template not in newtons") << 12 << "unit=kn" << 12 << 10000.0;
    }
    void userUnitEntry() {
        QFETCH(int, templateUnit);
        QFETCH(QString, text);
        QFETCH(int, unitCode);
        QFETCH(double, maximum);
        const std::optional<TedsRecord> record =
            decode(newtonImageWithUserText(static_cast<unsigned>(templateUnit), text.toStdString()));
        QVERIFY(record);
        QCOMPARE(int(record->unitCode), unitCode);
        QCOMPARE(record->physicalMax, maximum);
        QCOMPARE(record->fullScale, maximum);
        QVERIFY(std::abs(record->sensitivityMvPerV - 2.0) < 1e-6); // unchanged by the unit
    }

    void userTextEntries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("userText");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("type");
        // Keys are compared without case and outer spaces. The stored text keeps its leading space
        // and loses the trailing one, while the space inside the value stays.
        QTest::newRow("spaces and case") << " mfr = ACME Corp ;Model=X1;type=T " << " mfr = ACME Corp ;Model=X1;type=T"
                                         << "ACME Corp" << "X1" << "T";
        // A later entry replaces an earlier one unless its value is empty, so the final "MFR= "
        // does not erase "B".
        QTest::newRow("last non-empty wins") << "MFR=A;MFR=B;MFR= " << "MFR=A;MFR=B;MFR=" << "B" << "" << "";
        // None of the three entries counts: the first has no key, the second no value, the third
        // no equals sign.
        QTest::newRow("equals first or last") << "=MFR;MFR=;MODEL" << "=MFR;MFR=;MODEL" << "" << "" << "";
        // The entry is split at its first equals sign, so later ones belong to the value.
        QTest::newRow("value with equals") << "TYPE=a=b" << "TYPE=a=b" << "" << "" << "a=b";
        // The literal is broken after the escapes because a hexadecimal escape would otherwise
        // swallow the D and E, or the 9, that follow it. Control characters are dropped before the
        // keys are compared, so "MODEL" is still found.
        QTest::newRow("control characters skipped") << "MO\x01" "DEL=Z\x1F" "9" << "MODEL=Z9" << "" << "Z9" << "";
        QTest::newRow("character 127 ends the text") << "MFR=A\x7F;MODEL=B" << "MFR=A" << "A" << "" << "";
        QTest::newRow("zero ends the text") << QString("MFR=A") + QChar(0) + "MODEL=B" << "MFR=A" << "A" << "" << "";
    }
    void userTextEntries() {
        QFETCH(QString, text);
        QFETCH(QString, userText);
        QFETCH(QString, manufacturer);
        QFETCH(QString, model);
        QFETCH(QString, type);
        const QByteArray latin = text.toLatin1();
        // Built from pointer and length, because one row contains a zero character at which a
        // plain C string would end.
        const std::optional<TedsRecord> record =
            decode(newtonImageWithUserText(4, std::string(latin.constData(), static_cast<std::size_t>(latin.size()))));
        QVERIFY(record);
        QCOMPARE(QString::fromStdString(record->userText), userText);
        QCOMPARE(QString::fromStdString(record->manufacturerText), manufacturer);
        QCOMPARE(QString::fromStdString(record->modelText), model);
        QCOMPARE(QString::fromStdString(record->typeText), type);
    }

    void pagedImageWithBadSecondPageChecksum() {
        // Page 1 written without checksum: all 32 of its bytes are template data.
        TedsBits body = bridgeTemplate(55, 4, 0.0f, 500.0f, 0.0f, 0.0015f);
        // Bits from 184 on fall into the second page. The date at bit 199 and the initials at 215
        // therefore depend on how that page is read, while range, bridge type and impedance come
        // from the first.
        body.put(146, 2, 1).put(148, 18, 3499).put(199, 16, 1).put(215, 5, 2).put(253 - 8, 2, 0);
        const Bytes& t = body.bytes();
        // The ninth byte is a placeholder for the checksum; being 0, it does not disturb the sum
        // formed below.
        Bytes image = {0x11, 0x40, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x00};
        image.insert(image.end(), t.begin(), t.begin() + 23);
        unsigned sum = 0;
        for (std::uint8_t b : image) {
            sum += b;
        }
        // If the low byte of the sum is already 0, the cast turns 0x100 into 0, which is the right
        // checksum in that case too.
        image[8] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
        image.insert(image.end(), t.begin() + 23, t.begin() + 55);
        QCOMPARE(image.size(), std::size_t{64});
        unsigned secondSum = 0;
        for (std::size_t i = 32; i < 64; ++i) {
            secondSum += image[i];
        }
        // A precondition of the test: if these bytes happened to sum to zero, the decoder would
        // take the page as verified and drop one data byte.
        QVERIFY(secondSum % 256 != 0);
        const std::optional<TedsRecord> record = decode(image);
        QVERIFY(record);
        QCOMPARE(record->physicalMax, 500.0);
        QCOMPARE(int(record->bridgeType), 1);
        QVERIFY(std::abs(record->bridgeImpedanceOhms - 350.0) < 1e-9);
        // Dropping a byte as a supposed checksum would shift this field by 8 bits and give another
        // date.
        QCOMPARE(record->calibrationDate, std::string("1998-01-02"));
        QCOMPARE(record->calibrationInitials, std::string("B"));
    }

    void pagedImageSkipsVerifiedChecksums() {
        // 100 bytes: pages 1 and 2 are complete and verified (their checksum
        // byte is skipped), the 4 bytes of page 3 are read whole.
        const Bytes full = encodeTeds(loadCell());
        const std::optional<TedsRecord> reference = decode(full);
        QVERIFY(reference);
        // The cut leaves 23 + 31 + 31 + 4 = 89 template bytes. The 35 characters of text end at
        // bit 500, well within these 712 bits.
        const std::optional<TedsRecord> cut100 = decode(Bytes(full.begin(), full.begin() + 100));
        QVERIFY(cut100);
        QCOMPARE(cut100->calibrationDate, reference->calibrationDate);
        QCOMPARE(cut100->measurementLocationId, reference->measurementLocationId);
        QCOMPARE(cut100->userText, reference->userText);
        // 64 bytes hold 54 template bytes: the text stops after 25 characters.
        const std::optional<TedsRecord> cut64 = decode(Bytes(full.begin(), full.begin() + 64));
        // 23 + 31 = 54 template bytes are 432 bits, and (432 - 255) / 7 leaves 25 whole
        // characters. The last one starts an entry that has no equals sign, so no type is
        // reported.
        QVERIFY(cut64);
        QCOMPARE(cut64->userText, std::string("MFR=TOVRIN;MODEL=LC-500;T"));
        QCOMPARE(cut64->modelText, std::string("LC-500"));
        QCOMPARE(cut64->typeText, std::string());
    }

    void plainImageLength_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("decodes");
        // The template is complete once the electrical range has ended, which takes 146 bits.
        // After 8 basic bytes, 19 more give 152 bits, while 18 give just 144.
        QTest::newRow("27 bytes") << 27 << true;
        QTest::newRow("26 bytes") << 26 << false;
        QTest::newRow("25 bytes") << 25 << false;
    }
    void plainImageLength() {
        QFETCH(int, size);
        QFETCH(bool, decodes);
        const TedsBits body = bridgeTemplate(19, 4, 0.0f, 100.0f, 0.0f, 0.001f);
        Bytes image = plainImage(body.bytes());
        image.resize(static_cast<std::size_t>(size));
        const std::optional<TedsRecord> record = decode(image);
        QCOMPARE(bool(record), decodes);
        if (record) {
            QCOMPARE(record->physicalMax, 100.0);
            QVERIFY(std::abs(record->sensitivityMvPerV - 1.0) < 1e-6);
            // 255 stands for "bridge type not given"; a body this short has no bridge block.
            QCOMPARE(int(record->bridgeType), 255);
        }
    }

    void plainImageWithChecksumByte() {
        TedsBits body = bridgeTemplate(24, 4, 0.0f, 100.0f, 0.0f, 0.001f);
        // Byte 8 is neither a matching checksum nor the start of a template, because its low two
        // bits are not 0. The decoder still finds the template at byte 9, so a wrong checksum
        // alone does not reject an image.
        Bytes image = {0x11, 0x40, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x01}; // checksum not verified
        image.insert(image.end(), body.bytes().begin(), body.bytes().end());
        QVERIFY(decode(image));
    }

    void shortTemplateKeepsDefaults() {
        // A 24-byte body: 192 bits, too short for the bridge block; the
        // user-data selector sits right after the electrical range.
        TedsBits body = bridgeTemplate(24, 4, 0.0f, 100.0f, 0.0f, 0.001f);
        // The user selector moves up to bit 146, where a longer template has its bridge selector.
        body.put(146, 2, 3);
        body.putText(148, "MFR=AB"); // ends 2 bits before the end: no further character
        const std::optional<TedsRecord> record = decode(plainImage(body.bytes()));
        QVERIFY(record);
        // Fields that the short body lacks keep their defaults: 255 for the bridge type and zero
        // or empty for the others.
        QCOMPARE(int(record->bridgeType), 255);
        QCOMPARE(record->bridgeImpedanceOhms, 0.0);
        QCOMPARE(record->excitationNominalVolts, 0.0);
        QCOMPARE(record->excitationMaxVolts, 0.0);
        QCOMPARE(record->calibrationDays, std::uint16_t{0});
        QVERIFY(record->calibrationDate.empty());
        QCOMPARE(record->manufacturerText, std::string("AB"));
    }

    void calibrationBlock_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QList<int>>("initials");
        QTest::addColumn<QString>("initialsText");
        // Day 0 means "no date", so 1998-01-01 itself cannot be expressed; the initials are read
        // independently of it.
        QTest::newRow("no date") << 0 << "" << QList<int>{1, 2, 3} << "ABC";
        QTest::newRow("day 1") << 1 << "1998-01-02" << QList<int>{26, 0, 0} << "Z";
        // Code 0 is a space. Leading and inner spaces are kept, because they show the position of
        // a letter, while trailing ones are trimmed.
        QTest::newRow("day 365") << 365 << "1999-01-01" << QList<int>{0, 0, 1} << "  A";
        // Two years of 365 days reach 2000-01-01 at day 730, and 59 more days reach 29 February.
        QTest::newRow("leap day") << 789 << "2000-02-29" << QList<int>{1, 0, 2} << "A B";
        // The largest 16-bit count is still a valid date. Codes above 26 are no letters and vanish
        // completely.
        QTest::newRow("last day") << 65535 << "2177-06-06" << QList<int>{27, 31, 28} << "";
        // A dropped code leaves no gap, so the result is "AB", whereas code 0 in the same place
        // gives "A B".
        QTest::newRow("dropped middle") << 2 << "1998-01-03" << QList<int>{1, 30, 2} << "AB";
    }
    void calibrationBlock() {
        QFETCH(int, days);
        QFETCH(QString, date);
        QFETCH(QList<int>, initials);
        QFETCH(QString, initialsText);
        TedsBits body = bridgeTemplate(35, 4, 0.0f, 100.0f, 0.0f, 0.001f);
        body.put(199, 16, static_cast<std::uint64_t>(days));
        for (int i = 0; i < 3; ++i) {
            // The three 5-bit codes start at bits 215, 220 and 225.
            body.put(215 + 5 * static_cast<std::size_t>(i), 5, static_cast<std::uint64_t>(initials[i]));
        }
        body.put(230, 12, 4095).put(242, 11, 1);
        const std::optional<TedsRecord> record = decode(plainImage(body.bytes()));
        QVERIFY(record);
        QCOMPARE(int(record->calibrationDays), days);
        QCOMPARE(QString::fromStdString(record->calibrationDate), date);
        QCOMPARE(QString::fromStdString(record->calibrationInitials), initialsText);
        QCOMPARE(record->calibrationPeriodDays, std::uint16_t{4095});
        QCOMPARE(record->measurementLocationId, std::uint16_t{1});
        QVERIFY(record->userText.empty()); // selector bits are 0
    }

    void unusableTemplates_data() {
        QTest::addColumn<QByteArray>("body");
        const auto bytes = [](const TedsBits& bits) {
            const Bytes& b = bits.bytes();
            return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
        };
        const float inf = std::numeric_limits<float>::infinity();
        // Codes 46 to 50 may appear through a UNIT entry in the user text, but not in the
        // template's own unit field.
        QTest::newRow("unit 46 in the template") << bytes(bridgeTemplate(30, 46, 0, 1, 0, 0.001f));
        QTest::newRow("minimum equals maximum") << bytes(bridgeTemplate(30, 4, 5, 5, 0, 0.001f));
        QTest::newRow("minimum above maximum") << bytes(bridgeTemplate(30, 4, 5, 1, 0, 0.001f));
        QTest::newRow("infinite maximum") << bytes(bridgeTemplate(30, 4, 0, inf, 0, 0.001f));
        QTest::newRow("NaN electrical") << bytes(bridgeTemplate(30, 4, 0, 1, 0, std::nanf("")));
        // 1e-10 V/V is 1e-7 mV/V, below the smallest accepted sensitivity; the next row's 1.5 V/V
        // is 1500 mV/V, above the largest.
        QTest::newRow("sensitivity below 1e-6") << bytes(bridgeTemplate(30, 4, 0, 1, 0, 1e-10f));
        QTest::newRow("sensitivity above 1000") << bytes(bridgeTemplate(30, 4, 0, 1, 0, 1.5f));
        // Both electrical ends are equal, so the output would not change with the load.
        QTest::newRow("zero sensitivity") << bytes(bridgeTemplate(30, 4, 0, 1, 0.001f, 0.001f));
        TedsBits selector = bridgeTemplate(30, 4, 0, 1, 0, 0.001f);
        // Bits 80 and 81 select how the electrical range is coded; the decoder does not read the
        // form chosen by 1.
        selector.put(80, 2, 1);
        QTest::newRow("electrical selector 1") << bytes(selector);
        TedsBits otherTemplate(30);
        // The template number takes 8 bits after the 2-bit selector. 36 is within the range
        // tedsTemplateId recognises, yet it is not a bridge template that can be decoded.
        otherTemplate.put(2, 8, 36);
        QTest::newRow("template 36") << bytes(otherTemplate);
    }
    void unusableTemplates() {
        QFETCH(QByteArray, body);
        QVERIFY(!decode(plainImage(Bytes(body.begin(), body.end()))));
    }

    void negativeSensitivityDecodes() {
        // The output falls from 1000 to -1000 mV/V while the load rises by 20 units. Scaled to the
        // full scale of 10, this is -1000 mV/V, which is still accepted because the limit applies
        // to the magnitude and includes its end.
        const std::optional<TedsRecord> record = decode(plainImage(bridgeTemplate(30, 4, -10, 10, 1, -1).bytes()));
        QVERIFY(record);
        QCOMPARE(record->sensitivityMvPerV, -1000.0);
    }

    void templateIdOfImages_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("id");
        const auto withHeader = [](std::initializer_list<std::uint8_t> tail) {
            // Eight filler bytes take the place of the basic block, so the first tail byte lands
            // at byte 8.
            QByteArray image(8, '\x11');
            for (std::uint8_t b : tail) {
                image.append(static_cast<char>(b));
            }
            return image;
        };
        QTest::newRow("9 bytes") << QByteArray(9, '\0') << 0;
        // The number sits above a 2-bit selector, hence the shift by 2; its upper two bits come
        // from the following byte.
        QTest::newRow("id 33 at byte 8") << withHeader({33 << 2, 0}) << 33;
        QTest::newRow("id 25 at byte 8") << withHeader({25 << 2, 0}) << 25;
        QTest::newRow("id 43 with high bits") << withHeader({(43 & 63) << 2, 0}) << 43;
        // A number is accepted from 25 to 43. Outside that range byte 8 is taken for something
        // other than a template start, and byte 9 is tried next.
        QTest::newRow("id 24 at byte 8 only") << withHeader({24 << 2, 0}) << 0;
        QTest::newRow("id 44 at byte 8 only") << withHeader({44 << 2, 0, 0}) << 0;
        QTest::newRow("id 33 at byte 9") << withHeader({0x01, 33 << 2, 0}) << 33;
        // 44 at byte 8 is out of range, so the search goes on to byte 9 and finds 34.
        QTest::newRow("byte 8 out of range, 34 at byte 9") << withHeader({44 << 2, 34 << 2, 0}) << 34;
        // A non-zero selector in the low two bits rules out a template start at byte 9.
        QTest::newRow("byte 9 selector set") << withHeader({0x01, (33 << 2) | 1, 0}) << 0;
        // At byte 9 the upper two bits of the number would come from an eleventh byte, so a
        // 10-byte image gives 0.
        QTest::newRow("10 bytes, no id at byte 8") << withHeader({0x01, 33 << 2}) << 0;
        QTest::newRow("id 280 is not 24") << withHeader({24 << 2, 0x01 << 0, 0}) << 0;
    }
    void templateIdOfImages() {
        QFETCH(QByteArray, image);
        QFETCH(int, id);
        QCOMPARE(int(tedsTemplateId(reinterpret_cast<const std::uint8_t*>(image.constData()),
                                    static_cast<std::size_t>(image.size()))),
                 id);
    }

    void encoderRefusals_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        const QString manufacturer = QStringLiteral("TEDS 厂商 ID 须在 17 至 16381 之间");
        const QString range = QStringLiteral("TEDS 量程上限必须大于下限");
        const QString sensitivity = QStringLiteral("TEDS 灵敏度须在 ±0.000001 至 ±1000 mV/V 之间");
        const QString unit = QStringLiteral("TEDS 物理单位码无效（须为 IEEE 1451.4 0..45 或设备扩展力单位 46..50）");
        QTest::newRow("manufacturer 16") << "manufacturerId" << 16.0 << manufacturer;
        QTest::newRow("manufacturer 16382") << "manufacturerId" << 16382.0 << manufacturer;
        QTest::newRow("model 32768") << "modelNumber" << 32768.0 << QStringLiteral("TEDS 型号数字码须在 0 至 32767 之间");
        // A lower-case version letter is refused, although calibration initials in lower case are
        // raised by the encoder.
        QTest::newRow("version letter a") << "versionLetter" << double('a') << QStringLiteral("TEDS 版本字母须为空或 A–Z");
        QTest::newRow("version 64") << "versionNumber" << 64.0 << QStringLiteral("TEDS 版本号须在 0 至 63 之间");
        QTest::newRow("serial 2^24") << "serialNumber" << 16777216.0 << QStringLiteral("TEDS 序列号须在 0 至 16777215 之间");
        QTest::newRow("unit 51") << "unitCode" << 51.0 << unit;
        QTest::newRow("unit 255") << "unitCode" << 255.0 << unit;
        QTest::newRow("maximum equals minimum") << "physicalMax" << -500.0 << range;
        // A NaN is neither above nor below the maximum, so it is reported with the same range
        // message.
        QTest::newRow("NaN minimum") << "physicalMin" << std::nan("") << range;
        // 1e39 is finite as a double but exceeds the largest float, about 3.4e38, and the template
        // stores floats.
        QTest::newRow("range beyond float") << "physicalMax" << 1e39 << range;
        // Floats just below 1000 are 2^-14 apart, about 0.00006, so this minimum would be stored
        // as 1000 and the range would be empty.
        QTest::newRow("range lost in float rounding") << "physicalMin" << 999.99999999 << range;
        QTest::newRow("sensitivity 1000.001") << "sensitivityMvPerV" << 1000.001 << sensitivity;
        QTest::newRow("sensitivity 0") << "sensitivityMvPerV" << 0.0 << sensitivity;
        QTest::newRow("sensitivity infinite") << "sensitivityMvPerV" << HUGE_VAL << sensitivity;
        QTest::newRow("bridge type 3") << "bridgeType" << 3.0 << QStringLiteral("TEDS 桥型无效");
        QTest::newRow("accepted: manufacturer 17") << "manufacturerId" << 17.0 << QString();
        QTest::newRow("accepted: manufacturer 16381") << "manufacturerId" << 16381.0 << QString();
        QTest::newRow("accepted: sensitivity -1e-6") << "sensitivityMvPerV" << -1e-6 << QString();
        QTest::newRow("accepted: version letter zero") << "versionLetter" << 0.0 << QString();
    }
    void encoderRefusals() {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, message);
        // One field of an accepted specification is changed at a time, so a refusal can be traced
        // to that field.
        TedsImageSpec spec = loadCell();
        if (field == "manufacturerId") spec.manufacturerId = static_cast<std::uint16_t>(value);
        if (field == "modelNumber") spec.modelNumber = static_cast<std::uint16_t>(value);
        if (field == "versionLetter") spec.versionLetter = static_cast<char>(value);
        if (field == "versionNumber") spec.versionNumber = static_cast<std::uint8_t>(value);
        if (field == "serialNumber") spec.serialNumber = static_cast<std::uint32_t>(value);
        if (field == "unitCode") spec.unitCode = static_cast<std::uint8_t>(value);
        if (field == "physicalMin") spec.physicalMin = value;
        if (field == "physicalMax") spec.physicalMax = value;
        if (field == "sensitivityMvPerV") spec.sensitivityMvPerV = value;
        if (field == "bridgeType") spec.bridgeType = static_cast<std::uint8_t>(value);
        if (field == "physicalMin" && value > 999) spec.physicalMax = 1000.0;
        QCOMPARE(messageOf<std::invalid_argument>([&] { encodeTeds(spec); }),
                 message.isEmpty() ? QStringLiteral("<no exception>") : message);
    }

    // The encoder accepts only images its own decoder reads back, with the
    // sensitivity it was given.
    void encoderReadsBackWhatItAccepts_data() {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("TEDS 量程上限必须大于下限");
        // The electrical range collapses to one float: a reader would derive 0 mV/V.
        QTest::newRow("range narrower than float resolution")
            << 2.4173714794262207e+35 << 2.41737156780543e+35 << 32.50196162205116 << range;
        // A reader would derive 3.8 mV/V.
        QTest::newRow("range one float step wide") << 1000.0 - 0x1p-14 << 1000.0 << 2.0 << range;
        // Floats near 1000 are about 0.00006 apart, so rounding 999.9 can change a span of 0.1 by
        // up to about 0.0003 of itself. The test below allows a relative error of 0.0001.
        QTest::newRow("range a ten-thousandth of full scale") << 999.9 << 1000.0 << 2.0 << range;
        // Both bounds are whole numbers that a float holds exactly, so rounding affects just the
        // electrical range.
        QTest::newRow("range a thousandth of full scale") << 999.0 << 1000.0 << 2.0 << QString();
        QTest::newRow("smallest sensitivity") << -500.0 << 1000.0 << 1e-6 << QString();
        QTest::newRow("smallest negative sensitivity") << 0.0 << 7.0 << -1e-6 << QString();
        // The lower electrical end is -1/3 V/V, and the nearest float is slightly larger in
        // magnitude. The sensitivity derived from it is a hair above 1000, which must not make the
        // image unreadable.
        QTest::newRow("largest sensitivity, rounded up when stored") << -1.0 << 3.0 << 1000.0 << QString();
        QTest::newRow("largest negative sensitivity") << -0.3 << 1.7 << -1000.0 << QString();
        QTest::newRow("huge but wide range") << -3e37 << 3e37 << 2.0 << QString();
    }
    void encoderReadsBackWhatItAccepts() {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, sensitivity);
        QFETCH(QString, message);
        TedsImageSpec spec = loadCell();
        spec.physicalMin = minimum;
        spec.physicalMax = maximum;
        spec.sensitivityMvPerV = sensitivity;
        QCOMPARE(messageOf<std::invalid_argument>([&] { encodeTeds(spec); }),
                 message.isEmpty() ? QStringLiteral("<no exception>") : message);
        if (message.isEmpty()) {
            const Bytes image = encodeTeds(spec);
            const std::optional<TedsRecord> record = decodeTeds(image.data(), image.size());
            QVERIFY(record);
            // A ratio is used because the sensitivities run from 1e-6 to 1000, where no fixed
            // difference would suit both ends. It also catches a wrong sign, which would give
            // about -2.
            QVERIFY(std::abs(record->sensitivityMvPerV / sensitivity - 1.0) <= 1e-4);
        }
    }

    void responseFrameWithImage() {
        const Bytes image = encodeTeds(loadCell());
        // A response carries at most 64 image bytes; these include the whole range block, so a
        // record can still be decoded.
        const Bytes first64(image.begin(), image.begin() + 64);
        const TedsReadResult result = parseTedsResponse(tedsFrame(33, first64));
        QVERIFY(result.received);
        QCOMPARE(int(result.status), 0);
        QCOMPARE(int(result.familyCode), 0x2D);
        QCOMPARE(int(result.templateId), 33);
        QCOMPARE(result.manufacturerId, std::uint16_t{14000});
        QCOMPARE(result.modelNumber, std::uint16_t{1234});
        QCOMPARE(result.versionLetter, 'C');
        QCOMPARE(int(result.versionNumber), 7);
        QVERIFY(result.romCrcValid);
        // Taken from the frame header; the image itself carries 16777215.
        QCOMPARE(result.serialNumber, std::uint32_t{0x123456});
        QCOMPARE(result.templateText, std::string("firmware text"));
        QCOMPARE(result.romId, std::uint64_t{0x0123456789ABCDEF});
        QVERIFY(result.image == first64);
        QVERIFY(result.record);
        QCOMPARE(result.record->physicalMax, 1000.0);
    }

    void responseFrameFindsTemplateInImage() {
        Bytes image = encodeTeds(loadCell());
        image.resize(64);
        // Template number 0 in the header makes the parser look for the number in the image.
        Bytes frame = tedsFrame(0, image);
        frame[8] = 'a'; // not a version letter
        // The text fills its 20-byte field, bytes 14 to 33, without a terminating zero, so reading
        // must stop at the field's end.
        putText(frame, 14, std::string(20, 'T')); // fills the field
        const TedsReadResult result = parseTedsResponse(frame);
        QCOMPARE(int(result.templateId), 33);
        // When the number was found in the image, the text comes from the name table and replaces
        // the one in the frame.
        QCOMPARE(result.templateText, std::string("bridge (load/press)"));
        QCOMPARE(result.versionLetter, char(0));
        QVERIFY(result.record);

        // These bytes contain no recognisable template number, so the number stays 0 and the
        // instrument's text is kept.
        const TedsReadResult unknown = parseTedsResponse(tedsFrame(0, Bytes(12, 0xFF)));
        QCOMPARE(int(unknown.templateId), 0);
        QCOMPARE(unknown.templateText, std::string("firmware text"));
        QVERIFY(!unknown.record);

        // A template the instrument names but the image does not decode.
        const TedsReadResult broken = parseTedsResponse(tedsFrame(33, Bytes(30, 0)));
        QCOMPARE(int(broken.templateId), 33);
        QVERIFY(!broken.record);
    }

    void responseErrorForm() {
        // With a non-zero status the frame is exactly four bytes long, and the last two are not
        // evaluated. received means that an answer came, not that reading the sensor succeeded.
        const TedsReadResult result = parseTedsResponse(Bytes{0x84, 2, 0xAA, 0xBB});
        QVERIFY(result.received);
        QCOMPARE(int(result.status), 2);
        QCOMPARE(int(result.familyCode), 0);
        QVERIFY(result.image.empty());
        QVERIFY(!result.record);
    }

    void responseRefusals_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");
        const auto bytes = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
        };
        QTest::newRow("3 bytes") << bytes(Bytes{0x84, 1, 0}) << QStringLiteral("Unexpected TEDS response shape");
        QTest::newRow("type 0x91") << bytes(Bytes{0x91, 1, 0, 0}) << QStringLiteral("Unexpected TEDS response shape");
        // Status 1 announces the error form, which allows no fifth byte.
        QTest::newRow("long error frame") << bytes(Bytes{0x84, 1, 0, 0, 0})
                                          << QStringLiteral("Unexpected short TEDS error frame");
        // Status 0 calls for the 44-byte header, and this frame is one byte short of it.
        QTest::newRow("43 bytes") << bytes(frameOf(0x84, 43)) << QStringLiteral("Truncated TEDS frame");
        Bytes tooLong = tedsFrame(0, Bytes(64, 0));
        tooLong.push_back(0);
        // The length field agrees with the frame here, so it is the upper limit of 64 that refuses
        // it.
        putU16(tooLong, 42, 65);
        QTest::newRow("L = 65") << bytes(tooLong) << QStringLiteral("TEDS payload length mismatch");
        Bytes mismatch = tedsFrame(0, Bytes(10, 0));
        // The field claims 11 bytes while 10 follow the header.
        putU16(mismatch, 42, 11);
        QTest::newRow("L beyond the frame") << bytes(mismatch) << QStringLiteral("TEDS payload length mismatch");
    }
    void responseRefusals() {
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        const Bytes bytes(frame.begin(), frame.end());
        QCOMPARE(messageOf<std::invalid_argument>([&] { parseTedsResponse(bytes); }), message);
    }

    void nameTables() {
        QCOMPARE(tedsTemplateName(0), std::string("none"));
        // The names cover the same numbers, 25 to 43, that tedsTemplateId accepts.
        QCOMPARE(tedsTemplateName(24), std::string("unknown"));
        QCOMPARE(tedsTemplateName(25), std::string("IEPE accel/force"));
        QCOMPARE(tedsTemplateName(33), std::string("bridge (load/press)"));
        QCOMPARE(tedsTemplateName(43), std::string("charge amp 2"));
        QCOMPARE(tedsTemplateName(44), std::string("unknown"));
        QCOMPARE(oneWireFamilyName(0x2D), std::string("DS2431/DS28E07"));
        QCOMPARE(oneWireFamilyName(0x14), std::string("DS2430A"));
        QCOMPARE(oneWireFamilyName(-1), std::string("Unknown"));
        QCOMPARE(bridgeTypeName(0), std::string("1/4 桥"));
        QCOMPARE(bridgeTypeName(2), std::string("全桥"));
        QCOMPARE(bridgeTypeName(3), std::string("未知"));
        QCOMPARE(tedsManufacturerName(14000), std::string("TOVRIN"));
        QCOMPARE(tedsManufacturerName(18), std::string("Bruel & Kjaer"));
        QCOMPARE(tedsManufacturerName(19), std::string("Unknown"));
        // The newton has no entry because the template expresses it directly; the table holds just
        // the units that need a UNIT entry. The lookup ignores case.
        QVERIFY(!tedsForceUnit("N"));
        QCOMPARE(int(tedsForceUnit("OZF")->unitCode), 49);
    }

    void civilDates() {
        QCOMPARE(daysFromCivil(1970, 1, 1), std::int64_t{0});
        // Subtracting this day number turns a date into the count that the calibration block
        // stores.
        QCOMPARE(daysFromCivil(1998, 1, 1), std::int64_t{10227});
        QCOMPARE(daysFromCivil(1969, 12, 31), std::int64_t{-1});
        QCOMPARE(daysFromCivil(0, 3, 1), std::int64_t{-719468});
        const CivilDate before = civilFromDays(-719469);
        QCOMPARE(before.year, std::int64_t{0});
        QCOMPARE(before.month, 2U);
        QCOMPARE(before.day, 29U); // year 0 is a leap year
        // Steps of 997 days give about 1600 samples from roughly year -220 to 4160, including
        // dates before year 0, where rounding of negative day numbers matters.
        for (std::int64_t days = -800000; days <= 800000; days += 997) {
            const CivilDate date = civilFromDays(days);
            QCOMPARE(daysFromCivil(date.year, date.month, date.day), days);
        }
    }
};

QTEST_APPLESS_MAIN(TedsTest)
#include "test_teds.moc"
