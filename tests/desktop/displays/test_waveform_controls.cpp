// The Waveform's buttons and sliders put their last paint back while
// nothing that decides their pixels changed: after each kind of change the
// pixels are those of a control that paints for the first time.
#include "desktop/displays/control_style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform_controls.h"

#include <QtTest>

using namespace tovrin::desktop;

namespace {

// Each value names one change that is made to a small parent widget holding a button and a slider.
// The test paints one such widget twice, applies the change and paints it again, then applies the
// same change to a second widget that has never been painted. Both images must be equal, so a
// control that puts back an outdated paint is caught. The change must also alter the picture,
// except for Nothing.
enum class ControlChange {
    Nothing,
    Backdrop,
    Pressed,
    Disabled,
    Hovered,
    Text,
    Moved,
    Theme,
    SliderValue,
    HandleHovered
};

// A plain parent in one colour under one button and one slider, styled as
// the waveform styles them.
class Backdrop : public QWidget {
public:
    QColor colour{0xff, 0xff, 0xff};
    // Owned by the parent widget, which deletes both controls.
    WaveformToolButton* button = new WaveformToolButton(this);
    WaveformSlider* slider = new WaveformSlider(Qt::Vertical, this);

    Backdrop() {
        resize(80, 160);
        setStyleSheet(waveformSliderStyleSheet(Theme::Light));
        button->setText(QStringLiteral("+"));
        button->setGeometry(8, 8, 24, 24);
        slider->setObjectName(QStringLiteral("waveformYStretch"));
        slider->setRange(0, 1000);
        // The middle of the range puts the handle near the slider's centre, where HandleHovered
        // later points.
        slider->setValue(500);
        slider->setGeometry(40, 8, 24, 140);
        // The pointer over the slider's groove, away from its handle.
        slider->setAttribute(Qt::WA_UnderMouse, true);
        hoverSliderAt(QPointF(12, 4));
        ensurePolished();
    }
    // The position is in the slider's own coordinates. sendEvent() delivers at once, so the slider
    // has handled the move before this returns, without a real pointer.
    void hoverSliderAt(QPointF position) {
        QHoverEvent move(QEvent::HoverMove, position, slider->mapToGlobal(position), position);
        QCoreApplication::sendEvent(slider, &move);
    }

protected:
    // The temporary painter ends with the statement, before the controls are drawn on top.
    void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).fillRect(rect(), colour); }
};

void apply(Backdrop& backdrop, ControlChange change) {
    switch (change) {
    case ControlChange::Nothing:
        break;
    case ControlChange::Backdrop:
        // Neither control is told about this; only the pixels beneath them differ.
        backdrop.colour = QColor(0xee, 0xf2, 0xf8);
        break;
    case ControlChange::Pressed:
        backdrop.button->setDown(true);
        break;
    case ControlChange::Disabled:
        backdrop.button->setEnabled(false);
        break;
    case ControlChange::Hovered:
        // Sets the attribute alone, without an enter event or an update request, so the button has
        // to notice it when it paints.
        backdrop.button->setAttribute(Qt::WA_UnderMouse, true);
        break;
    case ControlChange::Text:
        backdrop.button->setText(QStringLiteral("A"));
        break;
    case ControlChange::Moved:
        // Size and backdrop colour stay the same, so the button's own look may be reused, but it
        // has to appear at the new place.
        backdrop.button->move(9, 40);
        break;
    case ControlChange::Theme:
        backdrop.setStyleSheet(waveformSliderStyleSheet(Theme::Dark));
        break;
    case ControlChange::SliderValue:
        backdrop.slider->setValue(900);
        break;
    case ControlChange::HandleHovered: // only the pointer's events tell
        // The centre of the 24 by 140 slider is (11, 69), on the handle while the value is 500.
        backdrop.hoverSliderAt(backdrop.slider->rect().center());
        break;
    }
}

QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without the fill two equal paintings could
    // compare as different wherever nothing is drawn.
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

} // namespace

// The macro specialises a Qt template and so has to stand at global scope, after the unnamed
// namespace has closed.
Q_DECLARE_METATYPE(ControlChange)

class WaveformControlsTest : public QObject {
    Q_OBJECT

private slots:
    void keptPaintFollowsEveryChange_data() {
        QTest::addColumn<ControlChange>("change");
        QTest::newRow("nothing") << ControlChange::Nothing;
        QTest::newRow("colour beneath") << ControlChange::Backdrop;
        QTest::newRow("button pressed") << ControlChange::Pressed;
        QTest::newRow("button disabled") << ControlChange::Disabled;
        QTest::newRow("button hovered") << ControlChange::Hovered;
        QTest::newRow("button text") << ControlChange::Text;
        QTest::newRow("button moved") << ControlChange::Moved;
        QTest::newRow("style sheet") << ControlChange::Theme;
        QTest::newRow("slider value") << ControlChange::SliderValue;
        QTest::newRow("pointer onto the handle") << ControlChange::HandleHovered;
    }
    void keptPaintFollowsEveryChange() {
        QFETCH(ControlChange, change);
        Backdrop kept;
        const QImage before = rendered(kept);
        QCOMPARE(rendered(kept), before); // from what was kept
        apply(kept, change);
        const QImage after = rendered(kept);

        // Built only now and changed before its first painting, so it has no earlier paint to put
        // back.
        Backdrop fresh;
        apply(fresh, change);
        QCOMPARE(after, rendered(fresh));
        // Without this a row whose change had no visible effect would pass and prove nothing.
        QCOMPARE(after == before, change == ControlChange::Nothing);
    }
};

QTEST_MAIN(WaveformControlsTest)
#include "test_waveform_controls.moc"
