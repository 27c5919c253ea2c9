// The plot canvas: its minimum size from the frames' fractions, moving and
// resizing frames with snapping, reordering by dropping a frame on another
// frame's place, and the lock.
#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/theme.h"
#include "picture_measures.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace tovrin::desktop;

Q_DECLARE_METATYPE(tovrin::desktop::Theme)

namespace {

// A canvas of 1000 × 600 (or as asked) with frames given in pixels of that
// size; each frame has a move handle (a title bar) at (20, 20).
struct Canvas {
    std::unique_ptr<PlotCanvas> canvas;
    std::vector<PlotCanvasFrame*> frames;
    std::vector<QWidget*> handles;
    int edits = 0;

    explicit Canvas(const QVector<QRect>& rects, QSize size = QSize(1000, 600)) {
        canvas = std::make_unique<PlotCanvas>(rects.size() == 1);
        canvas->resize(size);
        for (const QRect& r : rects) {
            PlotCanvasFrame* frame =
                canvas->addFrame(double(r.x()) / size.width(), double(r.y()) / size.height(),
                                 double(r.width()) / size.width(), double(r.height()) / size.height());
            auto* handle = new QWidget(frame);
            handle->setGeometry(20, 20, 200, 30);
            frame->installMoveHandle(handle);
            frames.push_back(frame);
            handles.push_back(handle);
        }
        canvas->onLayoutEdited = [this] { ++edits; };
        canvas->show();
    }

    // Sends the pointer to global start + delta, over the frame that grabbed it.
    void moveTo(PlotCanvasFrame* frame, QPoint global) {
        QTest::mouseMove(frame, frame->mapFromGlobal(global));
    }

    // A drag of frame i by its handle, in steps of deltas; the last step is
    // released unless keepHeld.
    QPoint dragHandle(std::size_t i, const std::vector<QPoint>& deltas, bool keepHeld = false) {
        const QPoint local(30, 30);
        const QPoint start = handles[i]->mapToGlobal(local);
        QTest::mousePress(handles[i], Qt::LeftButton, {}, local);
        for (const QPoint& d : deltas) {
            moveTo(frames[i], start + d);
        }
        if (!keepHeld) {
            QTest::mouseRelease(frames[i], Qt::LeftButton, {},
                                frames[i]->mapFromGlobal(start + deltas.back()));
        }
        return start;
    }

    // Runs every geometry animation to its end.
    void finishAnimations() {
        for (QPropertyAnimation* animation : canvas->findChildren<QPropertyAnimation*>()) {
            if (animation->state() == QAbstractAnimation::Running) {
                animation->setCurrentTime(animation->duration());
            }
        }
    }

    QWidget* dropSlot() const { return canvas->findChild<QWidget*>(QStringLiteral("plotDropPlaceholder")); }
    PlotAlignmentGuides* guides() const {
        return canvas->findChild<PlotAlignmentGuides*>(QStringLiteral("plotAlignmentGuides"));
    }
};

QRect frameAt(double x, double y, double w, double h) {
    return {QPoint(qRound(x * 1000), qRound(y * 600)), QSize(qRound(w * 1000), qRound(h * 600))};
}

// A child that paints every pixel of itself, as a frame's plot does: Qt
// leaves it out of what the frame paints.
class OpaqueChild : public QWidget {
public:
    static constexpr QRgb kColour = 0xff0ac85a;
    explicit OpaqueChild(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).fillRect(rect(), QColor(kColour)); }
};

// A frame's picture over a magenta that shows through the corners: as the
// frame paints it, or as the whole rounded outline draws it.
QImage beneathFrame(QSize size, double devicePixelRatio) {
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(QColor(200, 40, 160));
    return image;
}

QImage paintedFrame(PlotCanvasFrame& frame, double devicePixelRatio) {
    QImage image = beneathFrame(frame.size(), devicePixelRatio);
    frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // over the image as it is
    return image;
}

QImage roundedOutline(Theme theme, QSize size, double devicePixelRatio) {
    QImage image = beneathFrame(size, devicePixelRatio);
    const bool dark = theme == Theme::Dark;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(dark ? QColor(0x191c22) : QColor(Qt::white));
    painter.setPen(QPen(dark ? QColor(0x2c313c) : QColor(0xe5ebf3), 1));
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 12.0, 12.0);
    return image;
}

// The rounded outline drawn whole blends some antialiased pixels of its
// corners twice where a device pixel is a logical one (Qt's thin-line
// stroker); a frame puts each corner down from kept pictures, each blended
// once. So in the square at each corner that holds its rounding (the radius
// and two pixels) the two may differ by one level; everywhere else they are
// the same pixels.
void compareWithOutline(const QImage& painted, const QImage& expected, double devicePixelRatio) {
    QCOMPARE(painted.size(), expected.size());
    const int corner = static_cast<int>(std::ceil(14 * devicePixelRatio));
    const auto inCorner = [&](int x, int y) {
        return (x < corner || x >= painted.width() - corner) &&
               (y < corner || y >= painted.height() - corner);
    };
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const QRgb p = painted.pixel(x, y);
            const QRgb q = expected.pixel(x, y);
            if (p == q) {
                continue;
            }
            const int difference = testsupport::channelDifference(p, q);
            if (!inCorner(x, y) || difference > 1 || qAlpha(p) != qAlpha(q)) {
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(p, 8, 16, QLatin1Char('0'))
                                     .arg(q, 8, 16, QLatin1Char('0'))));
            }
        }
    }
}

} // namespace

class PlotCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setTheme(Theme::Light, false); }

    // A frame is a rounded outline, filled: drawn in parts where it lands
    // on whole device pixels, it must give the pixels of the outline drawn
    // whole, over whatever lies beneath its corners.
    void framePaintIsTheRoundedOutline_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<bool>("covered");
        QTest::newRow("light") << Theme::Light << QSize(400, 300) << 1.0 << false;
        QTest::newRow("dark") << Theme::Dark << QSize(400, 300) << 1.0 << false;
        QTest::newRow("odd size") << Theme::Light << QSize(333, 281) << 1.0 << false;
        QTest::newRow("twice the pixels") << Theme::Dark << QSize(333, 281) << 2.0 << false;
        QTest::newRow("one and a half times the pixels") << Theme::Light << QSize(333, 281) << 1.5 << false;
        QTest::newRow("around an opaque plot") << Theme::Light << QSize(400, 300) << 1.0 << true;
        QTest::newRow("around an opaque plot, twice the pixels")
            << Theme::Dark << QSize(333, 281) << 2.0 << true;
    }
    void framePaintIsTheRoundedOutline() {
        QFETCH(Theme, theme);
        QFETCH(QSize, size);
        QFETCH(double, devicePixelRatio);
        QFETCH(bool, covered);
        setTheme(theme, false);
        PlotCanvas canvas(true);
        canvas.resize(size);
        PlotCanvasFrame* frame = canvas.addFrame(0, 0, 1, 1);
        QCOMPARE(frame->size(), size);
        // Where a header and a plot sit in a deck's frame.
        const QRect plot(8, 38, size.width() - 16, size.height() - 46);
        if (covered) {
            (new OpaqueChild(frame))->setGeometry(plot);
        }
        const QImage painted = paintedFrame(*frame, devicePixelRatio);
        QImage expected = roundedOutline(theme, size, devicePixelRatio);
        if (covered) {
            QPainter(&expected).fillRect(plot, QColor(OpaqueChild::kColour));
        }
        compareWithOutline(painted, expected, devicePixelRatio);
    }

    // The corners a frame keeps from an earlier paint give way when the
    // theme or the device pixel ratio changes.
    void framePaintFollowsThemeAndRatio_data() {
        QTest::addColumn<Theme>("firstTheme");
        QTest::addColumn<double>("firstRatio");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::newRow("light, then dark") << Theme::Light << 1.0 << Theme::Dark << 1.0;
        QTest::newRow("dark, then light") << Theme::Dark << 2.0 << Theme::Light << 2.0;
        QTest::newRow("once, then twice the pixels") << Theme::Light << 1.0 << Theme::Light << 2.0;
        QTest::newRow("three times, then once the pixels") << Theme::Dark << 3.0 << Theme::Dark << 1.0;
    }
    void framePaintFollowsThemeAndRatio() {
        QFETCH(Theme, firstTheme);
        QFETCH(double, firstRatio);
        QFETCH(Theme, theme);
        QFETCH(double, devicePixelRatio);
        PlotCanvas canvas(true);
        canvas.resize(400, 300);
        PlotCanvasFrame* frame = canvas.addFrame(0, 0, 1, 1);
        setTheme(firstTheme, false);
        paintedFrame(*frame, firstRatio);
        setTheme(theme, false);
        compareWithOutline(paintedFrame(*frame, devicePixelRatio),
                           roundedOutline(theme, frame->size(), devicePixelRatio), devicePixelRatio);
    }

    // The canvas paints its own background, and only around its frames: every
    // pixel shows either a frame or the background (no trace of the magenta
    // beneath, also where a frame's edge covers part of a pixel), and the
    // background is plain between the frames and beneath their rounded
    // corners: with the pixels stored straight into a premultiplied image,
    // and filled through the painter into one that is not.
    void canvasPaintsAroundItsFrames_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<double>("devicePixelRatio");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("light") << Theme::Light << 1.0 << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("light, through the painter") << Theme::Light << 1.0 << QImage::Format_ARGB32;
        QTest::newRow("dark, twice the pixels") << Theme::Dark << 2.0 << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("one and a half times the pixels")
            << Theme::Light << 1.5 << QImage::Format_ARGB32_Premultiplied;
    }
    void canvasPaintsAroundItsFrames() {
        QFETCH(Theme, theme);
        QFETCH(double, devicePixelRatio);
        QFETCH(QImage::Format, format);
        setTheme(theme, false);
        PlotCanvas canvas(false);
        canvas.resize(501, 621);
        canvas.addFrame(0, 0, 0.5, 0.49);
        canvas.addFrame(0.5, 0, 0.5, 0.49);
        canvas.addFrame(0.1, 0.5, 0.7, 0.45);
        QImage image = beneathFrame(canvas.size(), devicePixelRatio).convertToFormat(format);
        canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Where no frame reaches, within a pixel.
        QImage open(image.size(), QImage::Format_ARGB32_Premultiplied);
        open.fill(Qt::white);
        QPainter painter(&open);
        painter.scale(devicePixelRatio, devicePixelRatio);
        for (const PlotCanvasFrame* frame : canvas.findChildren<PlotCanvasFrame*>()) {
            painter.fillRect(frame->geometry().adjusted(-1, -1, 1, 1), Qt::black);
        }
        painter.end();
        const QRgb background = canvas.palette().color(canvas.backgroundRole()).rgba();
        int backgroundPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const bool magentaShows = qRed(pixel) > qGreen(pixel) + 8 && qBlue(pixel) > qGreen(pixel) + 8;
                if (magentaShows || (open.pixel(x, y) == qRgb(255, 255, 255) && pixel != background)) {
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y).arg(pixel, 8, 16)));
                }
                backgroundPixels += pixel == background ? 1 : 0;
            }
        }
        QVERIFY(backgroundPixels > 0);
        // Beneath a corner, outside its rounding.
        const QPoint corner = canvas.findChildren<PlotCanvasFrame*>().front()->geometry().topRight();
        QCOMPARE(image.pixel(QPointF(corner * devicePixelRatio).toPoint()), background);
    }

    void minimumSizeFromFractions_data() {
        QTest::addColumn<bool>("single");
        QTest::addColumn<QVector<QRectF>>("fractions");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<int>("referenceHeight");
        QTest::newRow("empty") << false << QVector<QRectF>{} << QSize(320, 1) << 1;
        QTest::newRow("one frame filling a single canvas")
            << true << QVector<QRectF>{{0, 0, 1, 1}} << QSize(320, 1) << 1;
        QTest::newRow("two stacked frames of 0.49")
            << false << QVector<QRectF>{{0, 0, 1, 0.49}, {0, 0.5, 1, 0.49}} << QSize(320, 566) << 571;
        QTest::newRow("width 0.1 is capped")
            << false << QVector<QRectF>{{0, 0, 0.1, 0.5}, {0, 0.5, 1, 0.5}} << QSize(2400, 559) << 559;
        QTest::newRow("zero width gives the cap")
            << true << QVector<QRectF>{{0, 0, 0, 1}} << QSize(2400, 1) << 1;
        QTest::newRow("zero height gives the cap")
            << false << QVector<QRectF>{{0, 0, 1, 0}, {0, 0.5, 1, 0.5}} << QSize(320, 2400) << 2400;
        QTest::newRow("stored nonsense stays in range")
            << false << QVector<QRectF>{{-1e300, 1e300, 1e-300, -5}, {0, 0.5, 1, 0.5}} << QSize(2400, 559)
            << 559;
    }
    void minimumSizeFromFractions() {
        QFETCH(bool, single);
        QFETCH(QVector<QRectF>, fractions);
        QFETCH(QSize, minimum);
        QFETCH(int, referenceHeight);
        PlotCanvas canvas(single);
        canvas.resize(400, 300);
        std::vector<PlotCanvasFrame*> frames;
        for (const QRectF& f : fractions) {
            frames.push_back(canvas.addFrame(f.x(), f.y(), f.width(), f.height()));
        }
        QCOMPARE(canvas.minimumSize(), minimum);
        QCOMPARE(canvas.referenceHeight(), referenceHeight);
        if (single && !frames.empty() && fractions[0].width() > 0) {
            QCOMPARE(frames[0]->geometry(), canvas.rect());
        }
    }

    void stackedFramesAreAtLeast280High() {
        PlotCanvas canvas(false);
        canvas.resize(800, 400);
        PlotCanvasFrame* top = canvas.addFrame(0, 0, 1, 0.49);
        PlotCanvasFrame* bottom = canvas.addFrame(0, 0.5, 1, 0.49);
        QCOMPARE(canvas.layoutHeight(), 571);
        QCOMPARE(top->height(), 280);
        QCOMPARE(bottom->height(), 280);
        QCOMPARE(bottom->y(), 286);
    }

    // Frame 1 (400 wide unless told) is dragged horizontally from x = 500;
    // frame 0 stands at the left.
    void moveSnaps_data() {
        QTest::addColumn<QRect>("still");
        QTest::addColumn<int>("movedWidth");
        QTest::addColumn<int>("requestedX");
        QTest::addColumn<int>("landedX");
        const QRect left = frameAt(0, 0, 0.4, 0.5); // edges 0, 400 and gaps -8, 408
        QTest::newRow("8 px from the gap snaps") << left << 400 << 416 << 408;
        QTest::newRow("9 px from the gap does not") << left << 400 << 417 << 417;
        QTest::newRow("right side onto the canvas edge") << left << 400 << 596 << 600;
        QTest::newRow("canvas before a frame at equal distance")
            << frameAt(0, 0, 0.496, 0.5) << 400 << 502 << 500;
        QTest::newRow("an edge before a centre at equal distance")
            << frameAt(0, 0, 0.3, 0.5) << 420 << 295 << 300;
    }
    void moveSnaps() {
        QFETCH(QRect, still);
        QFETCH(int, movedWidth);
        QFETCH(int, requestedX);
        QFETCH(int, landedX);
        Canvas c({still, QRect(500, 300, movedWidth, 300)});
        c.dragHandle(1, {QPoint(requestedX - 500, 0)}, true);
        QCOMPARE(c.frames[1]->geometry(), QRect(landedX, 300, movedWidth, 300));
        QCOMPARE(c.dropSlot()->isVisible(), false);
        QCOMPARE(c.guides()->verticalGuides().empty(), landedX == requestedX);
        QTest::mouseRelease(c.frames[1], Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(c.edits, 1);
        QVERIFY(!c.guides()->isVisible());
        const QRectF placed = c.canvas->frameRects()[1];
        QCOMPARE(placed.x(), landedX / 1000.0);
        QCOMPARE(c.frames[1]->geometry(), QRect(landedX, 300, movedWidth, 300));
    }

    void cornerResizeSnapsWidthAndHeightIndependently() {
        // Frame 0 is 400 × 300; frame 1 starts 350 × 330 at (500, 60).
        Canvas c({frameAt(0, 0, 0.4, 0.5), frameAt(0.5, 0.1, 0.35, 0.55)});
        PlotCanvasFrame* frame = c.frames[1];
        const QPoint corner(frame->width() - 2, frame->height() - 2);
        QCOMPARE(frame->edgesAt(corner), PlotCanvasFrame::Right | PlotCanvasFrame::Bottom);
        const QPoint start = frame->mapToGlobal(corner);
        QTest::mousePress(frame, Qt::LeftButton, {}, corner);
        c.moveTo(frame, start + QPoint(45, -25));
        // 895 → 900 (frame 0's width), 365 → 360 (frame 0's height).
        QCOMPARE(frame->geometry(), QRect(500, 60, 400, 300));
        QTest::mouseRelease(frame, Qt::LeftButton, {}, frame->mapFromGlobal(start + QPoint(45, -25)));
        QCOMPARE(c.edits, 1);
        QCOMPARE(c.canvas->frameRects()[1], QRectF(0.5, 0.1, 0.4, 0.5));
    }

    void resizeKeepsTheMinimumSize() {
        Canvas c({frameAt(0, 0, 0.4, 0.5), frameAt(0.5, 0.5, 0.4, 0.5)});
        PlotCanvasFrame* frame = c.frames[1];
        const QPoint corner(frame->width() - 2, frame->height() - 2);
        const QPoint start = frame->mapToGlobal(corner);
        QTest::mousePress(frame, Qt::LeftButton, {}, corner);
        c.moveTo(frame, start + QPoint(-300, -200));
        QCOMPARE(frame->geometry().size(), QSize(300, 280));
        c.moveTo(frame, start + QPoint(300, 300));
        QCOMPARE(frame->geometry(), QRect(500, 300, 500, 300)); // at most the canvas edges
        QTest::mouseRelease(frame, Qt::LeftButton, {}, frame->mapFromGlobal(start + QPoint(300, 300)));
    }

    // Two frames with a 200 px gap; frame 0 is dragged right by its handle.
    void reorderShowsThePlaceholderWithHysteresis_data() {
        QTest::addColumn<int>("finalX"); // frame 0's requested left at the last step
        QTest::addColumn<bool>("reordered");
        QTest::newRow("centre over the other slot") << 500 << true;
        QTest::newRow("centre 10 px outside the target slot") << 391 << true;
        QTest::newRow("centre 11 px outside the target slot") << 390 << false;
        QTest::newRow("back over its own slot") << 100 << false;
    }
    void reorderShowsThePlaceholderWithHysteresis() {
        QFETCH(int, finalX);
        QFETCH(bool, reordered);
        Canvas c({frameAt(0, 0, 0.4, 0.5), frameAt(0.6, 0, 0.4, 0.5)});
        const QPoint start = c.dragHandle(0, {QPoint(500, 0)}, true);
        QVERIFY(c.dropSlot()->isVisible());
        QCOMPARE(c.dropSlot()->geometry(), QRect(600, 0, 400, 300));
        QCOMPARE(c.frames[0]->geometry().topLeft(), QPoint(500, 0));
        c.finishAnimations();
        QCOMPARE(c.frames[1]->geometry(), QRect(0, 0, 400, 300));
        QCOMPARE(c.edits, 0); // drag steps do not report

        c.moveTo(c.frames[0], start + QPoint(finalX, 0));
        QCOMPARE(c.dropSlot()->isVisible(), reordered);
        c.finishAnimations();
        QCOMPARE(c.frames[1]->geometry(), reordered ? QRect(0, 0, 400, 300) : QRect(600, 0, 400, 300));

        QTest::mouseRelease(c.frames[0], Qt::LeftButton, {}, QPoint(30, 30));
        c.finishAnimations();
        QCOMPARE(c.edits, 1);
        QVERIFY(!c.dropSlot()->isVisible());
        if (reordered) {
            QCOMPARE(c.frames[0]->geometry(), QRect(600, 0, 400, 300));
            QCOMPARE(c.canvas->frameRects(), (std::vector<QRectF>{{0.6, 0, 0.4, 0.5}, {0, 0, 0.4, 0.5}}));
        } else {
            QCOMPARE(c.frames[1]->geometry(), QRect(600, 0, 400, 300));
            QCOMPARE(c.canvas->frameRects()[1], QRectF(0.6, 0, 0.4, 0.5));
        }
    }

    // Frames of 400 × 300 on a 1000 × 700 canvas; the last frame is dragged
    // by delta onto the first slot of the reading order and released.
    void readingOrderRows_data() {
        QTest::addColumn<QVector<QRect>>("rects");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QVector<QRect>>("after");
        // Tops 0 and 40 are one row (40 < 149), ordered by left: A, B, then C.
        QTest::newRow("tops 0 and 40 share a row")
            << QVector<QRect>{{0, 40, 400, 300}, {600, 0, 400, 300}, {0, 380, 400, 300}} << QPoint(0, -300)
            << QVector<QRect>{{600, 0, 400, 300}, {0, 380, 400, 300}, {0, 40, 400, 300}};
        // Top 300 starts a new row: B, then A and C by left.
        QTest::newRow("top 300 starts a new row")
            << QVector<QRect>{{0, 300, 400, 300}, {600, 0, 400, 300}, {600, 380, 400, 300}} << QPoint(0, -380)
            << QVector<QRect>{{600, 380, 400, 300}, {0, 300, 400, 300}, {600, 0, 400, 300}};
    }
    void readingOrderRows() {
        QFETCH(QVector<QRect>, rects);
        QFETCH(QPoint, delta);
        QFETCH(QVector<QRect>, after);
        Canvas c(rects, QSize(1000, 700));
        c.dragHandle(2, {delta});
        c.finishAnimations();
        QCOMPARE(c.edits, 1);
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            QCOMPARE(c.frames[i]->geometry(), after[static_cast<qsizetype>(i)]);
        }
    }

    void lockingMidDragReportsOnce() {
        Canvas c({frameAt(0, 0, 0.4, 0.5), frameAt(0.6, 0.5, 0.4, 0.5)});
        c.dragHandle(1, {QPoint(-50, 0)}, true);
        QVERIFY(c.frames[1]->isDragging());
        c.frames[1]->setLocked(true);
        QVERIFY(!c.frames[1]->isDragging());
        QCOMPARE(c.edits, 1);
        QCOMPARE(c.handles[1]->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(c.frames[1]->toolTip().isEmpty());
        QTest::mouseRelease(c.frames[1], Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(c.edits, 1);
    }

    void lockedFrameReportsPressesButStays() {
        Canvas c({frameAt(0, 0, 0.4, 0.5), frameAt(0.6, 0.5, 0.4, 0.5)});
        int presses = 0;
        c.frames[1]->onPressed = [&presses] { ++presses; };
        c.frames[1]->setLocked(true);
        c.dragHandle(1, {QPoint(-100, -100)});
        QTest::mouseClick(c.frames[1], Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(presses, 2);
        QCOMPARE(c.frames[1]->geometry(), QRect(600, 300, 400, 300));
        QCOMPARE(c.edits, 0);
        c.frames[1]->setLocked(false);
        QCOMPARE(c.handles[1]->cursor().shape(), Qt::OpenHandCursor);
        QVERIFY(!c.frames[1]->toolTip().isEmpty());
    }
};

QTEST_MAIN(PlotCanvasTest)
#include "test_plot_canvas.moc"
