// The plot frame header: which labels show, wrapping into five rows and
// back, the Waveform's minimum height, readable texts in both themes, the
// gear of the edit button, and the pictures its labels and gear keep.
#include "core/language.h"
#include "desktop/displays/display_settings_button.h"
#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/plot_frame_header_p.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "waveform_fixture.h"

#include <QGridLayout>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace tovrin::desktop;

namespace {

// A frame on a canvas with a header over a Waveform, wired as the deck
// wires them.
struct Framed {
    // Framed never deletes the three pointers below. Adding the waveform and the header to the
    // frame's layout makes them children of the frame.
    PlotCanvas canvas{false};
    PlotCanvasFrame* frame = nullptr;
    Waveform* waveform = nullptr;
    PlotFrameHeader* header = nullptr;

    Framed(const QString& title, const QStringList& curves, bool singleFrame = false) {
        canvas.resize(900, 400);
        frame = canvas.addFrame(0, 0, 1, 1);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(2);
        waveform = new Waveform(frame);
        std::vector<WaveformSeries> series;
        // Each curve gets a single point, value 2.0 at time 1.0. Tests that need a cursor reading
        // click exactly there through fixture::pixelAt. An empty list gives a waveform without
        // curves.
        for (const QString& name : curves) {
            series.push_back(fixture::curve(name, {fixture::point(1.0, 2.0)}));
        }
        waveform->setSeries(std::move(series), true, true, 1.0, 1.0, 0.01);
        // The header is built only after the waveform has its series, so its first texts cannot
        // come through the signals connected below. The index 3 ends up in the object names that
        // label() searches for.
        header = new PlotFrameHeader(frame, waveform, 3, title, false, singleFrame);
        QObject::connect(waveform, &Waveform::headerChanged, header, &PlotFrameHeader::refresh);
        QObject::connect(waveform, &Waveform::replaySelectionChanged, header, &PlotFrameHeader::refresh);
        // With stretch 0 against 1, spare height goes to the waveform and not to the header.
        layout->addWidget(header, 0);
        layout->addWidget(waveform, 1);
        canvas.show();
    }
    QLabel* label(const QString& prefix) const {
        // The prefix "plotHeaderTime_" finds "plotHeaderTime_3". A name that does not exist gives
        // null, which namesFollowTheFrameIndex checks for every prefix the other tests use.
        return header->findChild<QLabel*>(prefix + QStringLiteral("3"));
    }
    // Where the label sits in the header's grid: row, column, row span, column span.
    QVector<int> cell(const QString& prefix) const {
        // The cast is unchecked, so cell() holds only while the header lays itself out with a
        // QGridLayout.
        auto* grid = static_cast<QGridLayout*>(header->layout());
        int row = 0, column = 0, rows = 0, columns = 0;
        // For a label outside the grid indexOf gives -1 and getItemPosition leaves the zeros
        // standing. The result {0, 0, 0, 0} has a span of 0, so it can never pass for a real cell.
        grid->getItemPosition(grid->indexOf(label(prefix)), &row, &column, &rows, &columns);
        return {row, column, rows, columns};
    }
};

// Curves as a measurement shows them: names, units, a value far from zero,
// every second one over range.
std::vector<WaveformSeries> measuredCurves(int count) {
    static const char* const names[] = {"Load", "Strain", "Temp", "Accel", "Disp", "Pressure", "Supply", "Torque"};
    static const char* const units[] = {"N", "mV/V", "°C", "g", "mm", "MPa", "V", "N"};
    std::vector<WaveformSeries> curves;
    for (int i = 0; i < count; ++i) {
        // Names and units repeat after eight curves. The fourth argument of point is 1 for odd i:
        // of three curves only the second, "Strain", is marked as over range.
        WaveformSeries curve = fixture::curve(QString::fromUtf8(names[i % 8]),
                                              {fixture::point(1.0, 793.264, 0, i % 2), fixture::point(2.0, 790.0)});
        curve.unit = QString::fromUtf8(units[i % 8]);
        curve.ordinal = i + 1;
        curves.push_back(std::move(curve));
    }
    return curves;
}

// Resizes the canvas and lets the frame and header layouts place everything.
void resizeCanvas(PlotCanvas& canvas, int width) {
    canvas.resize(width, 400);
    // Layout requests are posted events, so label sizes read straight after the resize could still
    // be the old ones.
    QCoreApplication::processEvents();
}

// What may change between two paints of a header.
enum class HeaderChange { Title, Legend, Reading, Language, Theme, Font, Resize, PixelRatio, GearHovered };

// An empty {} stands for premultiplied pixels at ratio 1, the paint that uses the kept pictures.
struct HeaderPaint {
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    qreal ratio = 1.0;
};

// The header as a deck paints it: onto premultiplied pixels the labels and
// the gear put their kept pictures; onto plain ARGB32 pixels they paint
// themselves afresh.
QImage paintHeader(PlotFrameHeader& header, HeaderPaint paint) {
    // Pending layout, font and palette events must be delivered before the header's size is read
    // and its pixels are drawn.
    QCoreApplication::processEvents();
    // The image is sized in device pixels: a header of 800 by 20 at ratio 1.5 needs 1200 by 30.
    QImage image((QSizeF(header.size()) * paint.ratio).toSize(), paint.format);
    // Set before rendering, the ratio makes the painter scale the header up to fill the larger
    // image. Without it the header would cover only a corner.
    image.setDevicePixelRatio(paint.ratio);
    // A new QImage holds undefined pixels. The same white ground under both kinds of paint keeps
    // the background out of the comparison.
    image.fill(Qt::white);
    header.render(&image);
    // Both kinds of paint come back in one format, so the comparison sees differences of drawing
    // and not of storage.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of one colour channel between two pictures of one
// size; 256 when the sizes differ.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        // Two channels differ by 255 at most, so 256 fails whatever tolerance a caller allows.
        return 256;
    }
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The result is a maximum and not a sum, so one wrong pixel is enough to show. Colours
            // (10, 20, 30) and (12, 20, 25) give 5. Alpha is left out.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace

// Each test builds its own Framed or button, so widgets carry nothing over. Theme and language
// apply to the whole application and do carry over, which is why init and cleanup set them around
// every data row. A slot ending in _data supplies the rows for the test of the same name.
class PlotFrameHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void init() { setTheme(Theme::Light, false); }
    // Runs after failed rows too. A failing check returns from the test at once, so a test that
    // installs English could not be relied on to restore the language itself.
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    void namesFollowTheFrameIndex() {
        Framed framed(QStringLiteral("载荷"), {QStringLiteral("AI1")});
        QCOMPARE(framed.header->objectName(), QStringLiteral("plotFrameHandle_3"));
        QCOMPARE(framed.header->editButton()->objectName(), QStringLiteral("editPlotFrame_3"));
        for (const QString prefix : {"plotHeaderTitle_", "plotHeaderType_", "plotCursorReading_",
                                     "plotHeaderLegend_", "plotHeaderTime_"}) {
            QVERIFY2(framed.label(prefix) != nullptr, qPrintable(prefix));
            // A property that was never set reads as false, so a label without the move handle
            // mark fails here.
            QVERIFY(framed.label(prefix)->property("plotMoveHandle").toBool());
        }
        QCOMPARE(framed.label("plotHeaderLegend_")->textFormat(), Qt::RichText);
    }

    void titleShows_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("curves");
        QTest::addColumn<bool>("shown");
        // A title is hidden in two cases: it is the default one, or it repeats the name of the
        // only curve. The last row has two curves and a title matching neither, so the title
        // stays.
        QTest::newRow("default title") << "时域波形" << QStringList{"AI1"} << false;
        QTest::newRow("own title") << "载荷" << QStringList{"AI1"} << true;
        QTest::newRow("title names the only curve") << "AI1" << QStringList{"AI1"} << false;
        QTest::newRow("title names no curve") << "AI3" << QStringList{"AI1", "AI2"} << true;
    }
    void titleShows() {
        QFETCH(QString, title);
        QFETCH(QStringList, curves);
        QFETCH(bool, shown);
        Framed framed(title, curves);
        // isHidden tells whether the label itself was hidden, whatever the state of its parents,
        // while isVisible would also depend on the canvas being on screen.
        QCOMPARE(!framed.label("plotHeaderTitle_")->isHidden(), shown);
    }

    void emptyTextsHideTheirLabels() {
        Framed framed(QStringLiteral("时域波形"), {});
        // Framed already set an empty series, but with both flags true and a value of 1.0. This
        // call clears those as well. No refresh is called here, so the header has to learn of it
        // through the connections made in Framed.
        framed.waveform->setSeries({}, false, false, std::nullopt, 0.0, 0.0);
        QVERIFY(framed.label("plotHeaderTitle_")->isHidden());
        QVERIFY(framed.label("plotHeaderType_")->isHidden()); // live values need no caption
        QVERIFY(framed.label("plotCursorReading_")->isHidden());
        QVERIFY(framed.label("plotHeaderLegend_")->isHidden());
        QVERIFY(!framed.label("plotHeaderTime_")->isHidden());
        QVERIFY(!framed.header->editButton()->isHidden());
    }

    void refreshLeavesUnchangedTexts() {
        Framed framed(QStringLiteral("载荷"), {QStringLiteral("AI1")});
        QLabel* time = framed.label("plotHeaderTime_");
        // The tool tip normally repeats the label's text. A foreign value in it reveals whether
        // refresh writes to a label whose text has not changed: any rewrite would wipe out the
        // marker.
        time->setToolTip(QStringLiteral("marker"));
        framed.header->refresh();
        QCOMPARE(time->toolTip(), QStringLiteral("marker"));
        framed.waveform->setDisplaySeconds(5.0);
        // The text has now really changed, so the label is written again and the marker gives way
        // to the new text.
        QCOMPARE(time->toolTip(), time->text());
        QVERIFY(time->text().startsWith(QStringLiteral("显示 5 秒")));
    }

    // Waveform minimum heights: none for a lone frame, else by the rows.
    void wrapsOnlyWhenCrossingTheNeededWidth_data() {
        QTest::addColumn<bool>("singleFrame");
        QTest::addColumn<int>("wideHeight");
        QTest::addColumn<int>("narrowHeight");
        // Wrapping lowers the minimum by 80 pixels, from 220 to 140, while the header grows from
        // one row to five.
        QTest::newRow("one of several frames") << false << 220 << 140;
        QTest::newRow("single frame") << true << 0 << 0;
    }
    void wrapsOnlyWhenCrossingTheNeededWidth() {
        QFETCH(bool, singleFrame);
        QFETCH(int, wideHeight);
        QFETCH(int, narrowHeight);
        Framed framed(QStringLiteral("载荷通道"), {QStringLiteral("AI1")}, singleFrame);
        PlotFrameHeader* header = framed.header;
        // The header is resized directly and no events are processed in between, so the frame's
        // layout gets no chance to set its width back before the checks.
        header->resize(880, header->height());
        QVERIFY(!header->isWrapped());
        QCOMPARE(framed.cell("plotHeaderLegend_"), QVector<int>({0, 0, 1, 1}));
        QCOMPARE(framed.cell("plotHeaderTime_"), QVector<int>({0, 5, 1, 1}));
        QCOMPARE(framed.label("plotHeaderTime_")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(framed.waveform->minimumHeight(), wideHeight);

        header->resize(150, header->height());
        QVERIFY(header->isWrapped());
        // The legend spans six columns where the title below spans seven, so the last column of
        // the first row stays free of it. Row 4 of the time is the fifth and last row.
        QCOMPARE(framed.cell("plotHeaderLegend_"), QVector<int>({0, 0, 1, 6}));
        QCOMPARE(framed.cell("plotHeaderTitle_"), QVector<int>({1, 0, 1, 7}));
        QCOMPARE(framed.cell("plotHeaderTime_"), QVector<int>({4, 0, 1, 7}));
        QVERIFY(framed.label("plotHeaderTime_")->wordWrap());
        QCOMPARE(framed.waveform->minimumHeight(), narrowHeight);

        // Narrower still: the labels are not placed again.
        auto* grid = static_cast<QGridLayout*>(header->layout());
        // Adding a label that is already in the grid moves it, so cell() finds a single position.
        // The span of 3 differs from the 7 of a real placing, which makes a second placing
        // visible.
        grid->addWidget(framed.label("plotHeaderTime_"), 4, 0, 1, 3); // a marker the next placing would undo
        header->resize(120, header->height());
        QCOMPARE(framed.cell("plotHeaderTime_"), QVector<int>({4, 0, 1, 3}));

        // Going back must undo everything wrapping changed: the cells, the word wrap and the
        // minimum height, as well as the marker's span of 3.
        header->resize(880, header->height());
        QVERIFY(!header->isWrapped());
        QCOMPARE(framed.cell("plotHeaderLegend_"), QVector<int>({0, 0, 1, 1}));
        QVERIFY(!framed.label("plotHeaderTime_")->wordWrap());
        QCOMPARE(framed.waveform->minimumHeight(), wideHeight);
    }

    // A reading longer than the room the row leaves it loses whole fields
    // from its end, marked by "…", never part of a number; its tool tip
    // keeps it whole.
    void readingIsCutBetweenFields_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("zh_CN") << "zh_CN";
        QTest::newRow("en") << "en";
    }
    void readingIsCutBetweenFields() {
        QFETCH(QString, language);
        // The language is installed before the header is built, so its texts are in that language
        // from the start.
        installLanguage(QCoreApplication::instance(), language);
        Framed framed(QStringLiteral("载荷"), {});
        framed.waveform->setSeries(measuredCurves(2), true, true, 2.0, 2.0, 0.01);
        testsupport::renderWidget(*framed.waveform);
        // The click lands on the first point of the first curve, "Load", which is why the reading
        // must contain "793.264 N".
        QTest::mouseClick(framed.waveform, Qt::LeftButton, {}, fixture::pixelAt(*framed.waveform, 1.0, 793.264));
        const QString full = framed.waveform->cursorReadoutText();
        QVERIFY(full.contains(QStringLiteral("793.264 N")));
        QLabel* reading = framed.label("plotCursorReading_");
        // These two prove that the sweep met both a shortened and a complete reading. Without them
        // the loop could pass while one of the cases never came up.
        bool cut = false;
        bool whole = false;
        // The widths run from 320 to 998 in steps of 6, crossing from the wrapped header to the
        // single row and on to a row with room for the full reading.
        for (int width = 320; width <= 1000; width += 6) {
            resizeCanvas(framed.canvas, width);
            const QString shown = reading->text();
            QCOMPARE(reading->toolTip(), full);
            if (reading->isHidden()) {
                // Only a row without room for "…" hides the reading.
                const QMargins margins = reading->contentsMargins();
                // In five rows the reading must always show at least something. Hiding is accepted
                // only in the single row, and only when the width left after the margins is
                // smaller than the "…" itself.
                QVERIFY(!framed.header->isWrapped());
                QVERIFY(reading->maximumWidth() - margins.left() - margins.right() <
                        reading->fontMetrics().horizontalAdvance(QStringLiteral("…")));
                continue;
            }
            if (shown == full) {
                whole = true;
            } else {
                cut = true;
                QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
                // Dropping the "…" leaves the fields that were kept. A reading "A · B · C" may
                // become "A · B · …", as "A · B · " begins the full text and ends with a
                // separator. "A · B…" would fail. An empty rest is allowed and means that only the
                // "…" fits.
                const QString kept = shown.chopped(1);
                QVERIFY2(full.startsWith(kept) && (kept.isEmpty() || kept.endsWith(QStringLiteral(" · "))),
                         qPrintable(shown));
            }
            // The text is measured against the space inside the margins, so a reading that Qt
            // would clip at the edge fails even if it was cut at a field.
            QVERIFY2(reading->fontMetrics().horizontalAdvance(shown) <= reading->contentsRect().width(),
                     qPrintable(QStringLiteral("%1 at width %2: %3 in %4")
                                    .arg(shown)
                                    .arg(width)
                                    .arg(reading->fontMetrics().horizontalAdvance(shown))
                                    .arg(reading->contentsRect().width())));
        }
        QVERIFY(cut);
        QVERIFY(whole);
    }

    // A narrow frame's legend wraps between entries, never inside one, and
    // shows every entry however many lines that takes.
    void wrappedLegendShowsEveryEntryWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("zh_CN") << "zh_CN";
        QTest::newRow("en") << "en";
    }
    void wrappedLegendShowsEveryEntryWhole() {
        QFETCH(QString, language);
        installLanguage(QCoreApplication::instance(), language);
        Framed framed(QStringLiteral("载荷"), {});
        framed.waveform->setSeries(measuredCurves(8), true, true, 2.0, 2.0, 0.01);
        QLabel* legend = framed.label("plotHeaderLegend_");
        for (int width = 320; width <= 640; width += 20) {
            resizeCanvas(framed.canvas, width);
            // With eight curves every width up to 640 must give the wrapped header, otherwise the
            // checks below would look at the wrong layout.
            QVERIFY(framed.header->isWrapped());
            const int lineWidth = legend->contentsRect().width();
            // A label lower than heightForWidth asks for would cut off its last lines without any
            // sign of it in the text.
            QVERIFY2(legend->height() >= legend->heightForWidth(legend->width()),
                     qPrintable(QStringLiteral("%1 px of %2 at width %3")
                                    .arg(legend->height())
                                    .arg(legend->heightForWidth(legend->width()))
                                    .arg(width)));
            // QLabel does not tell where it breaks lines, so the legend is laid out again in a
            // document of its own. Font, HTML, width and the zero margin must match the label, or
            // the breaks would fall elsewhere.
            QTextDocument document;
            document.setDocumentMargin(0);
            document.setDefaultFont(legend->font());
            document.setHtml(legend->text());
            document.setTextWidth(lineWidth);
            // Asking for the size makes the document finish its layout. The lines read below exist
            // only after that.
            document.documentLayout()->documentSize();
            // toPlainText would turn the no-break spaces into ordinary ones, and the split at the
            // separator would then find nothing.
            const QString plain = document.toRawText();
            // Only the first block is looked at, so the whole legend has to be one paragraph.
            // Positions in that block then equal positions in the raw text.
            const QTextLayout* lines = document.begin().layout();
            const QStringList entries = plain.split(QStringLiteral(" \u00a0 "));
            QCOMPARE(entries.size(), qsizetype(8));
            qsizetype at = 0;
            for (const QString& entry : entries) {
                // Line numbers only grow along the text, so an entry whose first and last
                // characters share a line has no break inside it.
                const int first = lines->lineForTextPosition(int(at)).lineNumber();
                const int last = lines->lineForTextPosition(int(at + entry.size() - 1)).lineNumber();
                QVERIFY2(first == last, qPrintable(QStringLiteral("\"%1\" split at width %2").arg(entry).arg(width)));
                // The separator is three characters long: space, no-break space, space. After an
                // entry of 10 characters at 0 the next one starts at 13.
                at += entry.size() + 3;
            }
        }
    }

    // The legend, badge and time on the frame stand out before and after a
    // switch of theme.
    void textsStandOutInBothThemes_data() {
        QTest::addColumn<QVector<Theme>>("themes");
        QTest::newRow("light") << QVector<Theme>{Theme::Light};
        QTest::newRow("dark") << QVector<Theme>{Theme::Dark};
        QTest::newRow("dark then light") << QVector<Theme>{Theme::Dark, Theme::Light};
        QTest::newRow("light then dark") << QVector<Theme>{Theme::Light, Theme::Dark};
    }
    void textsStandOutInBothThemes() {
        QFETCH(QVector<Theme>, themes);
        // The header and waveform are built under the first theme, so rows with two themes would
        // show any colour left over from it after the switch.
        setTheme(themes.front(), false);
        Framed framed(QStringLiteral("载荷"), {QStringLiteral("AI1"), QStringLiteral("AI2")});
        framed.canvas.resize(900, 400);
        testsupport::renderWidget(*framed.waveform);
        // The cursor reading is hidden until a point is selected. The click brings it up so that
        // its colours are checked along with the others.
        QTest::mouseClick(framed.waveform, Qt::LeftButton, {}, fixture::pixelAt(*framed.waveform, 1.0, 2.0));
        QVERIFY(!framed.label("plotCursorReading_")->isHidden());
        for (const Theme theme : themes) {
            setTheme(theme, false);
            framed.header->applyTheme();
            framed.waveform->applyTheme();
        }
        // The application palette reaches the labels through posted events.
        QCoreApplication::processEvents();
        const QStringList problems = testsupport::lowContrastTexts(*framed.frame, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void singleRowFollowsTheBadgeHeight() {
        Framed framed(QStringLiteral("载荷"), {QStringLiteral("AI1")});
        framed.header->resize(880, framed.header->height());
        QVERIFY(!framed.header->isWrapped());
        QLabel* badge = framed.label("plotCursorReading_");
        // The limit is compared with the header's own rowHeight and not with a fixed number, so
        // the test does not depend on the pixel height of a row.
        QCOMPARE(badge->maximumHeight(), framed.header->rowHeight());
        QCOMPARE(badge->font().weight(), QFont::Normal);
    }

    // After any change the labels and the gear paint what they paint
    // afresh: a picture kept from before the change would show the old text,
    // colours, size or scale. Only text antialiasing may differ, by a level
    // or two, where a kept picture is blended over the background instead of
    // the text itself.
    void keptPicturesFollowEveryChange_data() {
        QTest::addColumn<HeaderChange>("change");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("title") << HeaderChange::Title << 1.0;
        QTest::newRow("legend") << HeaderChange::Legend << 1.0;
        QTest::newRow("cursor reading") << HeaderChange::Reading << 1.0;
        QTest::newRow("language") << HeaderChange::Language << 1.0;
        QTest::newRow("theme") << HeaderChange::Theme << 1.0;
        QTest::newRow("font") << HeaderChange::Font << 1.0;
        QTest::newRow("resize to five rows") << HeaderChange::Resize << 1.0;
        QTest::newRow("device pixel ratio 2") << HeaderChange::PixelRatio << 2.0;
        QTest::newRow("device pixel ratio 1.5") << HeaderChange::PixelRatio << 1.5;
        QTest::newRow("gear hovered") << HeaderChange::GearHovered << 1.0;
        // Content and ratio change together here, since the first paint of each row is made at
        // ratio 1.
        QTest::newRow("legend at ratio 2") << HeaderChange::Legend << 2.0;
    }
    void keptPicturesFollowEveryChange() {
        QFETCH(HeaderChange, change);
        QFETCH(qreal, ratio);
        const auto apply = [change](Framed& framed) {
            switch (change) {
            case HeaderChange::Title:
                // Both titles are two full-width characters, so neither the label's size nor the
                // layout changes. The text alone must make the kept picture outdated. It is set on
                // the label directly, without a refresh of the header.
                framed.label("plotHeaderTitle_")->setText(QStringLiteral("应变")); // as wide as before
                break;
            case HeaderChange::Legend:
                // The legend goes from two curves to three, one of them over range. The new series
                // reaches the header through the signals and not through a call.
                framed.waveform->setSeries(measuredCurves(3), true, true, 2.0, 2.0, 0.01);
                break;
            case HeaderChange::Reading:
                testsupport::renderWidget(*framed.waveform);
                QTest::mouseClick(framed.waveform, Qt::LeftButton, {},
                                  fixture::pixelAt(*framed.waveform, 1.0, 2.0));
                break;
            case HeaderChange::Language:
                installLanguage(QCoreApplication::instance(), QStringLiteral("en"));
                framed.header->refresh();
                break;
            case HeaderChange::Theme:
                setTheme(Theme::Dark, false);
                framed.header->applyTheme();
                framed.waveform->applyTheme();
                break;
            case HeaderChange::Font: {
                QFont font = framed.header->font();
                font.setPointSizeF(font.pointSizeF() * 1.4);
                // The font is set on the header and not on each label, so the labels have to
                // notice a change that reaches them by inheritance.
                framed.header->setFont(font);
                break;
            }
            case HeaderChange::Resize:
                resizeCanvas(framed.canvas, 360);
                QVERIFY(framed.header->isWrapped());
                break;
            case HeaderChange::GearHovered:
                // No pointer moves during the test, so the flag Qt keeps for a hovered widget is
                // set by hand.
                framed.header->editButton()->setAttribute(Qt::WA_UnderMouse, true);
                break;
            // Nothing to do to the header: the change is the ratio of the second paint, 2 or 1.5
            // after a first paint at 1.
            case HeaderChange::PixelRatio:
                break;
            }
        };
        Framed framed(QStringLiteral("载荷"), {QStringLiteral("AI1"), QStringLiteral("AI2")});
        // This paint, made before the change, gives the labels and the gear something to keep.
        // Without it no picture could be outdated and the test would prove nothing.
        paintHeader(*framed.header, {});
        apply(framed);
        const QImage kept = paintHeader(*framed.header, {QImage::Format_ARGB32_Premultiplied, ratio});
        // Both images show the same state after the change and differ only in pixel format, so a
        // difference above the tolerance points to an outdated picture.
        const QImage fresh = paintHeader(*framed.header, {QImage::Format_ARGB32, ratio});
        const int difference = largestDifference(kept, fresh);
        QVERIFY2(difference <= 2, qPrintable(QStringLiteral("%1 levels apart").arg(difference)));
    }

    // A tooth of the gear at radius 7, and the hole at its middle, on white.
    void gearColourAtATooth_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << Theme::Light << QColor("#596675");
        QTest::newRow("dark") << Theme::Dark << QColor("#a1a9b8");
    }
    void gearColourAtATooth() {
        QFETCH(Theme, theme);
        QFETCH(QColor, fill);
        setTheme(theme, false);
        DisplaySettingsButton button;
        // The pixel positions checked below hold only for a button of 22 by 22, whose middle lies
        // at 11, 11.
        QCOMPARE(button.size(), QSize(22, 22));
        QCOMPARE(button.toolTip(), QStringLiteral("编辑显示"));
        const QImage image = testsupport::renderWidget(button);
        // Half opacity while neither hovered nor focused.
        const auto blend = [](int c) { return (c + 255) / 2; };
        // This pixel lies 5 to 6 pixels right of the middle, inside radius 7. At half opacity over
        // white the light fill (89, 102, 117) becomes (172, 178, 186) and the dark one (161, 169,
        // 184) becomes (208, 212, 219). Three levels either way are allowed for rounding and
        // antialiasing.
        const QColor tooth = image.pixelColor(16, 11);
        QVERIFY2(std::abs(tooth.red() - blend(fill.red())) <= 3 &&
                     std::abs(tooth.green() - blend(fill.green())) <= 3 &&
                     std::abs(tooth.blue() - blend(fill.blue())) <= 3,
                 qPrintable(tooth.name()));
        // No tolerance here: the pixel beside the middle lies in the hole and the one near the
        // corner outside the gear, so both must stay pure white.
        QCOMPARE(image.pixelColor(10, 10), QColor(Qt::white));
        QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
    }
};

// The macro supplies main with the application object that widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(PlotFrameHeaderTest)
#include "test_plot_frame_header.moc"
