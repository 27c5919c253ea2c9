// Arranging numeric cards: the flow layout, the deck's preferred height,
// passes that leave placed cards alone, deferred passes, dragging with its
// threshold, reordering and restoring, locking, the grip with its snapping,
// and a rebuild started from a card's own edit button.
#include "desktop/displays/display_settings_button.h"
#include "desktop/displays/numeric_card_widgets.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "numeric_fixture.h"
#include "waveform_fixture.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace numericfixture;

namespace {

// Returned by value although QSettings cannot be copied, which works because the temporary is
// constructed directly in the caller. The two names must match those the deck saves under, or the
// comparisons with the stored layout would read another store.
QSettings applicationSettings() {
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
}

const std::vector<ChannelDescriptor> kChannels = {bridge("AI1"), bridge("AI2")};

// Mouse events as the frame receives them; globals are the frame's local
// positions shifted by a fixed offset, as on a screen.
const QPoint kScreenOffset(1000, 500);

// button is the one that caused the event and held those still down afterwards. A move therefore
// has no causing button, and a release no longer lists the left one as held. sendEvent returns
// after the handlers have run, so a test can check the result at once.
void send(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons held,
          Qt::MouseButton button = Qt::LeftButton) {
    // The global position depends on the local point alone, not on where the frame is by now.
    // Between {100, 50} and {700, 50} the pointer travels 600 px on screen, even if the frame has
    // moved along during the drag.
    QMouseEvent event(type, QPointF(local), QPointF(local + kScreenOffset), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void press(QWidget* target, QPoint local) {
    send(target, QEvent::MouseButtonPress, local, Qt::LeftButton);
}
void moveTo(QWidget* target, QPoint local) {
    send(target, QEvent::MouseMove, local, Qt::LeftButton, Qt::NoButton);
}
void release(QWidget* target, QPoint local) {
    send(target, QEvent::MouseButtonRelease, local, Qt::NoButton);
}

// Counts the moves and resizes of the watched widgets.
class GeometryEvents : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            ++count;
        }
        // Lets the event through to the widget, so watching does not disturb the layout.
        return false;
    }
};

std::vector<int> typesOf(const NumericDeck& deck) {
    std::vector<int> types;
    for (const NumericCard& card : deck.cards()) {
        types.push_back(card.type);
    }
    return types;
}

} // namespace

// Most tests start from shownDeck(), act on the deck through mouse events or its own calls, and
// then compare card order, geometry, signals and the saved settings. At 900 px the three 280 px
// cards with their 8 px gaps need 856 px and form one row, with slots starting at 0, 288 and 576.
class NumericArrangementTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsFolder_;

    // A shown live deck of the three default cards of the given width.
    std::unique_ptr<DeckRig> shownDeck(int width) {
        auto rig = std::make_unique<DeckRig>(false, false, width);
        rig->update(snapshotOf({status("AI1", 1.0), status("AI2", 2.0)}), kChannels, "AI1");
        rig->deck->show();
        // Layout passes can be deferred to the event loop, so it runs once after showing and again
        // after the resize. Without the second round a test could read geometry from before the
        // resize.
        QCoreApplication::processEvents();
        rig->deck->resize(width, 400);
        QCoreApplication::processEvents();
        return rig;
    }

private slots:
    // Runs once, before any test, so that the clear() in init() and the layouts saved by the decks
    // touch the temporary folder and not the user's settings.
    void initTestCase() { fixture::usePrivateSettings(settingsFolder_); }
    void init() {
        setTheme(Theme::Light, false);
        // Several tests expect no keys at all after an action that must not save, so a layout
        // stored by an earlier test has to go first.
        applicationSettings().clear();
    }

    void flowLayout_data() {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("cardWidth");
        QTest::addColumn<QList<QRect>>("rectangles");
        QTest::addColumn<int>("total");
        // Two cards take 280 + 8 + 280 = 568 px, a third would need 856, so it wraps. Two rows of
        // 100 px with one gap make 208.
        QTest::newRow("600 px, two per row") << 600 << 280
                                             << QList<QRect>{{0, 0, 280, 100}, {288, 0, 280, 100}, {0, 108, 280, 100}}
                                             << 208;
        // 568 px do not fit into 500, so the cards shrink to (500 - 8) / 2 = 246 px and the second
        // starts at 254.
        QTest::newRow("500 px, halves") << 500 << 280
                                        << QList<QRect>{{0, 0, 246, 100}, {254, 0, 246, 100}, {0, 108, 246, 100}}
                                        << 208;
        // Here the cards keep their 280 px and stack: 3 × 100 + 2 × 8 = 316.
        QTest::newRow("400 px, one per row")
            << 400 << 280 << QList<QRect>{{0, 0, 280, 100}, {0, 108, 280, 100}, {0, 216, 280, 100}} << 316;
        // A card wider than the deck is cut to the available 500 px.
        QTest::newRow("wider than the deck")
            << 500 << 600 << QList<QRect>{{0, 0, 500, 100}, {0, 108, 500, 100}, {0, 216, 500, 100}} << 316;
    }
    void flowLayout() {
        QFETCH(int, available);
        QFETCH(int, cardWidth);
        QFETCH(QList<QRect>, rectangles);
        DeckRig rig(true);
        QJsonArray cards;
        for (int i = 0; i < 3; ++i) {
            QJsonObject card = cardJson();
            card.insert("width", cardWidth);
            cards.append(card);
        }
        QVERIFY(rig.deck->numericLayoutFromJson(layoutJson(cards)));
        for (const NumericCard& card : rig.deck->cards()) {
            // The row with halves needs cards that may shrink to 246 px. A larger minimum width
            // would make that row test something else.
            QVERIFY(card.cardFrame->minimumWidth() < 246);
        }
        // The order and the width are arguments, so the rows can be computed without resizing the
        // deck to each of them.
        const NumericDeck::FlowResult flow = rig.deck->flowLayout({0, 1, 2}, available);
        QCOMPARE(QList<QRect>(flow.rectangles.begin(), flow.rectangles.end()), rectangles);
        QTEST(flow.totalHeight, "total");
    }

    void deckPlacesCardsAndAnnouncesItsHeight() {
        auto rig = shownDeck(600);
        // Created after the deck has settled, so announcements from the first layout are not
        // counted.
        QSignalSpy heights(rig->deck.get(), &NumericDeck::preferredHeightChanged);
        QCOMPARE(rig->deck->cards()[2].cardFrame->geometry(), QRect(0, 108, 280, 100));
        QCOMPARE(rig->deck->preferredHeight(), 208);
        QCOMPARE(rig->deck->sizeHint(), QSize(280, 208));
        // A pass that ends at the same height announces nothing.
        rig->deck->relayoutCards(false);
        QCOMPARE(heights.count(), 0);
        // The third card is alone in the second row, so the height becomes 100 + 8 + 150 = 258.
        rig->deck->resizeCard(2, QSize(280, 150));
        QCOMPARE(heights.count(), 1);
        QCOMPARE(heights.at(0).at(0).toInt(), 258);
        rig->deck->resizeCard(2, QSize(300, 150)); // wider, as high as before
        QCOMPARE(heights.count(), 1);
    }

    void anUpdateLeavesPlacedCardsAlone() {
        auto rig = shownDeck(900);
        GeometryEvents events;
        for (const NumericCard& card : rig->deck->cards()) {
            card.cardFrame->installEventFilter(&events);
        }
        rig->advanceMs(200);
        rig->update(snapshotOf({status("AI1", 3.0), status("AI2", 2.0)}), kChannels, "AI1");
        QCoreApplication::processEvents();
        // Shows that the update did reach the card. Otherwise a count of zero would also pass if
        // the update had simply been dropped.
        QCOMPARE(rig->value(0), QStringLiteral("3.000"));
        QCOMPARE(events.count, 0);
    }

    void layoutEventsWaitForOneDeferredPass() {
        auto rig = shownDeck(900);
        QFrame* frame = rig->deck->cards()[1].cardFrame;
        const QRect placed = frame->geometry();
        frame->move(5, 300); // only a layout pass puts it back
        QCOMPARE(frame->geometry().topLeft(), QPoint(5, 300));
        for (const NumericCard& card : rig->deck->cards()) {
            // Six events in all, two for each of the three cards, and none of them may run a pass
            // on the spot.
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(card.cardFrame, &request);
            QEvent style(QEvent::StyleChange);
            QCoreApplication::sendEvent(card.cardFrame, &style);
        }
        QCOMPARE(frame->geometry().topLeft(), QPoint(5, 300));
        // Installed after the manual move, so that move is not counted.
        GeometryEvents events;
        frame->installEventFilter(&events);
        QCoreApplication::processEvents();
        QCOMPARE(frame->geometry(), placed);
        // One event means the card goes back in a single jump, with no resize and no animation
        // steps in between.
        QCOMPARE(events.count, 1);
    }

    void dragThreshold_data() {
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<bool>("drags");
        // Counted along both axes the rows travel 5, 6 and 6 px, and the 5 px one alone remains a
        // plain press.
        QTest::newRow("3 right, 2 down") << QPoint(3, 2) << false;
        QTest::newRow("3 right, 3 down") << QPoint(3, 3) << true;
        QTest::newRow("6 left") << QPoint(-6, 0) << true;
    }
    void dragThreshold() {
        QFETCH(QPoint, travel);
        QFETCH(bool, drags);
        auto rig = shownDeck(900);
        QFrame* frame = rig->deck->cards()[1].cardFrame;
        press(frame, {100, 50});
        moveTo(frame, QPoint(100, 50) + travel);
        QCOMPARE(rig->deck->isDragging(), drags);
        if (drags) {
            QCOMPARE(frame->styleSheet(), dragHighlightStyleSheet(1, false));
            QVERIFY(rig->deck->findChild<QWidget*>("numericDropPlaceholder")->isVisible());
        }
        // Sent in the rows without a drag too: a press that stayed below the threshold must also
        // end cleanly.
        release(frame, QPoint(100, 50) + travel);
        QVERIFY(!rig->deck->isDragging());
    }

    void pressesThatStartNoDrag_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("gear") << "gear";
        QTest::newRow("grip") << "grip";
        QTest::newRow("locked") << "locked";
        QTest::newRow("single card") << "single";
        QTest::newRow("right button") << "right";
    }
    void pressesThatStartNoDrag() {
        QFETCH(QString, where);
        auto rig = shownDeck(900);
        if (where == "single") {
            // Loading a layout of one card replaces the default three, leaving nothing to reorder.
            QVERIFY(rig->load(layoutJson({cardJson()}), kChannels));
            rig->deck->show();
        }
        if (where == "locked") {
            rig->deck->setLayoutLocked(true);
        }
        // Taken after the loading and locking above, because loading replaces the cards and an
        // earlier reference would be left dangling.
        const NumericCard& card = rig->deck->cards()[0];
        QPoint at(100, 50);
        if (where == "gear") {
            at = card.editButton->geometry().center();
        } else if (where == "grip") {
            at = card.grip->geometry().center();
        }
        // Sent to the frame itself, even when the point lies on the gear or the grip. The frame
        // must therefore decide from the position that no drag begins.
        send(card.cardFrame, QEvent::MouseButtonPress, at, where == "right" ? Qt::RightButton : Qt::LeftButton,
             where == "right" ? Qt::RightButton : Qt::LeftButton);
        // 40 px along both axes is far beyond the threshold, and the left button is reported as
        // held in the right-button row too, so it is the press that decides.
        moveTo(card.cardFrame, at + QPoint(40, 40));
        QVERIFY(!rig->deck->isDragging());
        QCOMPARE(card.cardFrame->geometry().topLeft(), QPoint(0, 0));
    }

    void draggingReordersAndSaves() {
        auto rig = shownDeck(900);
        QSignalSpy edited(rig->deck.get(), &NumericDeck::configurationEdited);
        QFrame* first = rig->deck->cards()[0].cardFrame;
        press(first, {100, 50});
        // Two moves carry the card 600 px to the right, close to the last slot at 576, so the
        // other two cards each move up by one.
        moveTo(first, {400, 50});
        moveTo(first, {700, 50});
        release(first, {700, 50});
        QCOMPARE(typesOf(*rig->deck), (std::vector<int>{Maximum, Rms, Current}));
        QCOMPARE(edited.count(), 1);
        const NumericCard& now = rig->deck->cards()[0];
        // Object names belong to the slot, not to the frame. After the drop they are handed out
        // anew: the dragged frame is now numericCard_2, and the first slot's value label is
        // currentReading although that card now shows the maximum.
        QCOMPARE(now.cardFrame->objectName(), QStringLiteral("numericCard_0"));
        QCOMPARE(now.valueLabel->objectName(), QStringLiteral("currentReading"));
        QCOMPARE(now.editButton->objectName(), QStringLiteral("editNumeric_0"));
        QCOMPARE(first->objectName(), QStringLiteral("numericCard_2"));
        QCOMPARE(rig->deck->cards()[2].valueLabel->objectName(), QStringLiteral("numericValue_2"));
        // The style depends on the slot as well, so the drag highlight gives way to the style of
        // slot 2 and not to the earlier one of slot 0.
        QCOMPARE(first->styleSheet(), numericCardStyleSheet(2, Theme::Light));
        QCOMPARE(applicationSettings().value(rig->deck->layoutKey()).toByteArray(),
                 QJsonDocument(rig->deck->numericLayoutToJson()).toJson(QJsonDocument::Compact));
        QVERIFY(!rig->deck->findChild<QWidget*>("numericDropPlaceholder")->isVisible());
    }

    void droppingOnItsOwnSlotChangesNothing() {
        auto rig = shownDeck(900);
        QSignalSpy edited(rig->deck.get(), &NumericDeck::configurationEdited);
        QFrame* frame = rig->deck->cards()[1].cardFrame;
        press(frame, {100, 50});
        // 30 px right and 10 px down starts a drag but stays nearest to the card's own slot, so
        // the drop leaves the order as it was.
        moveTo(frame, {130, 60});
        QVERIFY(rig->deck->isDragging());
        release(frame, {130, 60});
        QCOMPARE(typesOf(*rig->deck), (std::vector<int>{Current, Maximum, Rms}));
        QCOMPARE(edited.count(), 0);
        // init() emptied the settings, so any key here would mean that a drop without effect was
        // saved.
        QVERIFY(applicationSettings().allKeys().isEmpty());
        QCOMPARE(frame->styleSheet(), numericCardStyleSheet(1, Theme::Light));
    }

    void lockingEndsADrag() {
        auto rig = shownDeck(900);
        QSignalSpy edited(rig->deck.get(), &NumericDeck::configurationEdited);
        QFrame* first = rig->deck->cards()[0].cardFrame;
        press(first, {100, 50});
        moveTo(first, {700, 50});
        QVERIFY(rig->deck->isDragging());
        rig->deck->setLayoutLocked(true);
        QVERIFY(!rig->deck->isDragging());
        // The release still arrives after the lock. It must not complete the reordering that the
        // lock has cancelled.
        release(first, {700, 50});
        QCOMPARE(typesOf(*rig->deck), (std::vector<int>{Current, Maximum, Rms}));
        QCOMPARE(edited.count(), 0);
        QVERIFY(applicationSettings().allKeys().isEmpty());
        QCOMPARE(first->styleSheet(), numericCardStyleSheet(0, Theme::Light));
        // Checked without running the event loop: the card is back in its slot immediately.
        QCOMPARE(first->geometry().topLeft(), QPoint(0, 0));
        for (const NumericCard& card : rig->deck->cards()) {
            QVERIFY(!card.grip->isVisible());
            QVERIFY(!card.grip->isEnabled());
            QVERIFY(!card.cardFrame->testAttribute(Qt::WA_SetCursor));
        }
        // A locked deck refuses sizes as well, so the width stays at 280.
        rig->deck->resizeCard(0, QSize(500, 300));
        QCOMPARE(rig->deck->cards()[0].width, 280);
        rig->deck->setLayoutLocked(false);
        QVERIFY(rig->deck->cards()[0].grip->isVisible());
        QCOMPARE(rig->deck->cards()[0].cardFrame->cursor().shape(), Qt::OpenHandCursor);
    }

    void gripSnapsToOtherCards_data() {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("result");
        // Width and height snap separately to card 1: 395 is 5 px from 400 and 123 is 3 px from
        // 120.
        QTest::newRow("within 8 px") << QSize(395, 123) << QSize(400, 120);
        QTest::newRow("9 px away") << QSize(391, 111) << QSize(391, 111);
        // The limits apply here. 90 is 10 px from the other cards' 100 and too far to snap, so the
        // 100 comes from the minimum height, as 1200 comes from the maximum width.
        QTest::newRow("out of range") << QSize(1250, 90) << QSize(1200, 100);
    }
    void gripSnapsToOtherCards() {
        QFETCH(QSize, requested);
        // Wide enough that the deck does not limit a card of 1200 px.
        auto rig = shownDeck(1300);
        // Gives card 1 a size unlike the default 280 × 100 of the others, so that a snap to it can
        // be told apart.
        rig->deck->resizeCard(1, QSize(400, 120));
        QCOMPARE(rig->deck->cards()[1].cardFrame->size(), QSize(400, 120));
        rig->deck->resizeCard(0, requested);
        const NumericCard& card = rig->deck->cards()[0];
        QTEST(QSize(card.width, card.height), "result");
        QCOMPARE(applicationSettings().value(rig->deck->layoutKey()).toByteArray(),
                 QJsonDocument(rig->deck->numericLayoutToJson()).toJson(QJsonDocument::Compact));
    }

    void gripDragResizesTheCard() {
        auto rig = shownDeck(1300);
        QSignalSpy edited(rig->deck.get(), &NumericDeck::configurationEdited);
        CardGrip* grip = rig->deck->cards()[0].grip;
        // Sent to the grip, not to the frame, so this resizes the card and starts no drag. The
        // pointer moves by 60 and 40 px, which turns 280 × 100 into 340 × 140, too far from the
        // other cards to snap.
        press(grip, {9, 9});
        moveTo(grip, {9 + 60, 9 + 40});
        release(grip, {9 + 60, 9 + 40});
        QCOMPARE(rig->deck->cards()[0].cardFrame->size(), QSize(340, 140));
        QVERIFY(!rig->deck->isDragging());
        // Unlike a reordering, a resize does not count as an edit of the configuration.
        QCOMPARE(edited.count(), 0);
    }

    void rebuildFromACardsOwnGear() {
        auto rig = shownDeck(900);
        // A drag leaves move animations behind on the cards that slid aside.
        QFrame* first = rig->deck->cards()[0].cardFrame;
        press(first, {100, 50});
        moveTo(first, {700, 50});
        release(first, {700, 50});
        QVERIFY(!rig->deck->findChildren<QPropertyAnimation*>().isEmpty());
        const QList<QFrame*> oldFrames = rig->deck->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);

        // Queued before the click because the editor blocks in its own event loop. The timer fires
        // inside that loop, adds a display and accepts the dialog, which lets mouseClick return.
        QTimer::singleShot(0, rig->deck.get(), [&rig] {
            auto* dialog = rig->deck->findChild<QDialog*>("numericEditor");
            QVERIFY(dialog != nullptr);
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->objectName() == "addNumericDisplay") {
                    button->click();
                }
            }
            dialog->findChild<QDialogButtonBox*>("numericEditorButtons")->button(QDialogButtonBox::Ok)->click();
        });
        // Looked up by name after the drag, since the drop renumbered the buttons.
        auto* gear = rig->deck->findChild<DisplaySettingsButton*>("editNumeric_1");
        QTest::mouseClick(gear, Qt::LeftButton);
        QCOMPARE(rig->deck->cards().size(), std::size_t(4));
        // The old frames are hidden but not yet deleted. The clicked gear sits in one of them and
        // its handler is still running during the rebuild, so deletion has to wait.
        for (QFrame* old : oldFrames) {
            QVERIFY(!old->isVisible());
        }
        // From here on the pointers in oldFrames are dangling and must not be used.
        flushDeferredDeletes();

        const QList<QFrame*> frames = rig->deck->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(frames.size(), 4);
        for (const NumericCard& card : rig->deck->cards()) {
            QVERIFY(frames.contains(card.cardFrame));
        }
        // The animations left by the first drag must go with their cards and not pile up in the
        // deck over several rebuilds.
        QCOMPARE(rig->deck->findChildren<QPropertyAnimation*>().size(), 0);
        // The new cards drag and animate as before.
        QFrame* newFirst = rig->deck->cards()[0].cardFrame;
        press(newFirst, {100, 50});
        moveTo(newFirst, {700, 50});
        release(newFirst, {700, 50});
        qsizetype owned = 0;
        for (const NumericCard& card : rig->deck->cards()) {
            owned += card.moveAnimation ? 1 : 0;
        }
        // Each animation in the deck must be the one held by a card. A higher count would mean
        // that one was replaced without being deleted.
        QCOMPARE(rig->deck->findChildren<QPropertyAnimation*>().size(), owned);
    }
};

QTEST_MAIN(NumericArrangementTest)
#include "test_numeric_arrangement.moc"
