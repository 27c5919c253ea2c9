// The application badge: a white rounded tile with the source centred inside
// the 52 % x 72 % box, whatever the source's shape.
#include "desktop/window/badge_image.h"

#include <QtTest>

using namespace tovrin::desktop;

namespace {

// The bounding box of the source's red pixels in the badge.
QRect redArea(const QImage& badge) {
    QRect area;
    for (int y = 0; y < badge.height(); ++y) {
        for (int x = 0; x < badge.width(); ++x) {
            const QColor c = badge.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

} // namespace

class BadgeImageTest : public QObject {
    Q_OBJECT

private slots:
    void sourceIsScaledIntoTheBoxAndCentred_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("size");
        QTest::addColumn<QRect>("symbol");
        // Box 8 x 12 at 16 px, 532 x 737 at 1024 px; left and top by integer division.
        QTest::newRow("square, 16 px") << QSize(100, 100) << 16 << QRect(4, 4, 8, 8);
        QTest::newRow("wide 4:1, 16 px") << QSize(400, 100) << 16 << QRect(4, 7, 8, 2);
        QTest::newRow("tall 1:4, 16 px") << QSize(100, 400) << 16 << QRect(6, 2, 3, 12);
        QTest::newRow("square, 1024 px") << QSize(100, 100) << 1024 << QRect(246, 246, 532, 532);
        QTest::newRow("wide 4:1, 1024 px") << QSize(400, 100) << 1024 << QRect(246, 445, 532, 133);
        QTest::newRow("tall 1:4, 1024 px") << QSize(100, 400) << 1024 << QRect(420, 143, 184, 737);
    }
    void sourceIsScaledIntoTheBoxAndCentred() {
        QFETCH(QSize, source);
        QFETCH(int, size);
        QFETCH(QRect, symbol);
        QImage image(source, QImage::Format_ARGB32);
        image.fill(QColor(220, 20, 30));
        const QImage badge = badgeImage(image, size);
        QCOMPARE(badge.size(), QSize(size, size));
        QCOMPARE(badge.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(redArea(badge), symbol);
        // Transparent margin and rounded corners around an opaque white tile.
        QCOMPARE(badge.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(badge.pixelColor(size - 1, size / 2).alpha(), 0);
        const int nearCorner = size * 12 / 100;
        QCOMPARE(badge.pixelColor(nearCorner, nearCorner).alpha(), 0);
        const QColor tile = badge.pixelColor(size * 15 / 100, size / 2);
        QCOMPARE(tile, QColor(Qt::white));
    }

    void nullSourceLeavesAnEmptyTile() {
        const QImage badge = badgeImage(QImage(), 64);
        QCOMPARE(badge.size(), QSize(64, 64));
        QCOMPARE(badge.pixelColor(32, 32), QColor(Qt::white));
        QCOMPARE(badge.pixelColor(1, 1).alpha(), 0);
    }
};

QTEST_MAIN(BadgeImageTest)
#include "test_badge_image.moc"
