// The eight-lane blend of a run's rows against the blend of one pixel at a
// time: every pixel within the clip where coverage lies gets exactly the
// bits the one-pixel blend gives, no other pixel changes, and the coverage
// and the rows' spans are left clear for the next run. Spans of every
// width from one pixel to past two groups, at starts off the groups'
// multiples, whole and cut by the clip on either side or above and below.
#include "desktop/displays/curve_raster_lanes.h"
#include "desktop/displays/curve_raster_wide_blend.h"

#include <QtTest>

#include <QRect>
#include <QRgb>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

using namespace tovrin::desktop;

namespace {

constexpr int kColumns = 48;
constexpr int kRows = 24;
constexpr int kRoom = 8; // past a row's last column and the last row, as the raster keeps

// A layer's pixels, coverage and rows' spans: every row's span starts at
// `from` shifted by its row (0-2 columns) and is `width` wide, but for one
// row in the middle that has none. Coverage is random with zeros among it,
// and whole (255) in about every fourth pixel.
struct Layer {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kColumns * kRows);
    std::vector<std::uint8_t> coverage = std::vector<std::uint8_t>((kColumns + kRoom) * (kRows + kRoom));
    std::vector<int> rowFrom = std::vector<int>(kRows + kRoom, INT_MAX);
    std::vector<int> rowTo = std::vector<int>(kRows + kRoom, -1);

    Layer(int from, int width, unsigned seed) {
        std::mt19937 random(seed);
        for (std::uint32_t& pixel : pixels) {
            pixel = qPremultiply(static_cast<QRgb>(random()));
        }
        for (int row = 0; row < kRows; ++row) {
            if (row == kRows / 2) {
                continue;
            }
            rowFrom[row] = from + row % 3;
            rowTo[row] = rowFrom[row] + width - 1;
            for (int column = rowFrom[row]; column <= rowTo[row]; ++column) {
                const unsigned pick = random() % 4;
                coverage[row * (kColumns + kRoom) + column] =
                    static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : 1 + random() % 254);
            }
        }
    }
};

} // namespace

class CurveRasterWideBlendTest : public QObject {
    Q_OBJECT

private slots:
    void blendsWhatOnePixelAtATimeBlends_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QRgb>("colour");
        const QRect whole(0, 0, kColumns, kRows);
        const QRgb translucent = qPremultiply(qRgba(200, 40, 90, 180));
        const QRgb opaque = qRgba(30, 160, 220, 255);
        for (const int width : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 17}) {
            for (const int from : {3, 8}) {
                QTest::addRow("%d wide from %d", width, from) << from << width << whole << translucent;
                QTest::addRow("%d wide from %d, opaque", width, from) << from << width << whole << opaque;
                // (cut inside the first group, and inside the last)
                QTest::addRow("%d wide from %d, cut on the left", width, from)
                    << from << width << QRect(QPoint(from + 2, 0), QPoint(kColumns - 1, kRows - 1)) << translucent;
                QTest::addRow("%d wide from %d, cut on the right", width, from)
                    << from << width << QRect(QPoint(0, 0), QPoint(from + width - 1, kRows - 1)) << translucent;
            }
        }
        QTest::newRow("cut above and below") << 5 << 6 << QRect(QPoint(0, 5), QPoint(kColumns - 1, 15)) << translucent;
        QTest::newRow("cut to no rows") << 5 << 6 << QRect(QPoint(0, 30), QPoint(kColumns - 1, 29)) << translucent;
        QTest::newRow("cut to no columns") << 5 << 6 << QRect(QPoint(30, 0), QPoint(29, kRows - 1)) << translucent;
    }

    void blendsWhatOnePixelAtATimeBlends() {
        QFETCH(int, from);
        QFETCH(int, width);
        QFETCH(QRect, clip);
        QFETCH(QRgb, colour);
        if (!curvewideblend::available()) {
            QSKIP("the processor lacks the lanes the wide blend takes");
        }
        Layer layer(from, width, static_cast<unsigned>(from * 131 + width));
        const Layer before = layer;
        curvewideblend::Rows rows;
        rows.pixels = layer.pixels.data();
        rows.pixelStride = kColumns;
        rows.coverage = layer.coverage.data();
        rows.coverageStride = kColumns + kRoom;
        rows.rowFrom = layer.rowFrom.data();
        rows.rowTo = layer.rowTo.data();
        rows.first = 0;
        rows.last = kRows - 1;
        rows.clipLeft = clip.left();
        rows.clipRight = clip.right();
        rows.clipTop = clip.top();
        rows.clipBottom = clip.bottom();
        rows.source = colour;
        curvewideblend::Drawn drawn{INT_MAX, INT_MAX, -1, -1};
        curvewideblend::blendRows(rows, drawn);

        curvewideblend::Drawn expectedBox{INT_MAX, INT_MAX, -1, -1};
        for (int row = 0; row < kRows; ++row) {
            const bool inClipRows = row >= clip.top() && row <= clip.bottom();
            if (inClipRows && before.rowFrom[row] <= before.rowTo[row]) {
                expectedBox.left = std::min(expectedBox.left, before.rowFrom[row]);
                expectedBox.right = std::max(expectedBox.right, before.rowTo[row]);
                expectedBox.top = std::min(expectedBox.top, row);
                expectedBox.bottom = std::max(expectedBox.bottom, row);
            }
            QCOMPARE(layer.rowFrom[row], INT_MAX);
            QCOMPARE(layer.rowTo[row], -1);
            for (int column = 0; column < kColumns; ++column) {
                const std::size_t at = static_cast<std::size_t>(row * kColumns + column);
                const std::uint32_t share = before.coverage[row * (kColumns + kRoom) + column];
                const bool blended = share != 0 && inClipRows && column >= clip.left() && column <= clip.right();
                const std::uint32_t expected =
                    blended ? curvelanes::blendOnePixel(before.pixels[at], share, colour) : before.pixels[at];
                QVERIFY2(layer.pixels[at] == expected,
                         qPrintable(QStringLiteral("pixel %1,%2: %3 against %4")
                                        .arg(column)
                                        .arg(row)
                                        .arg(layer.pixels[at], 8, 16)
                                        .arg(expected, 8, 16)));
            }
        }
        for (std::size_t i = 0; i < layer.coverage.size(); ++i) {
            QVERIFY2(layer.coverage[i] == 0, qPrintable(QStringLiteral("coverage byte %1 left").arg(i)));
        }
        QCOMPARE(drawn.left, expectedBox.left);
        QCOMPARE(drawn.right, expectedBox.right);
        QCOMPARE(drawn.top, expectedBox.top);
        QCOMPARE(drawn.bottom, expectedBox.bottom);
    }
};

QTEST_MAIN(CurveRasterWideBlendTest)
#include "test_curve_raster_wide_blend.moc"
