// The numeric layout: its JSON with the rejection rules, the settings key of
// a channel list, loading on the live deck, saving, and the editor dialog.
#include "desktop/displays/numeric_layout_json.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "core/language.h"
#include "numeric_fixture.h"
#include "waveform_fixture.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QHeaderView>
#include <QJsonDocument>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace numericfixture;

namespace {

// Each call opens a fresh QSettings on the same store, so what one temporary writes the next one
// reads. QSettings can be neither copied nor moved, so the object has to be built in the return
// statement; a named local would not compile.
QSettings applicationSettings() {
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
}

// Works out the key independently of numericLayoutSettingsKey, so that the two can be compared.
// Each id ends in a newline before hashing, which keeps lists apart whose joined text is equal:
// "A", "BC" and "AB", "C" give different bytes.
QString expectedKey(const QStringList& ids) {
    QByteArray text;
    for (const QString& id : ids) {
        text += id.toUtf8() + '\n';
    }
    return QStringLiteral("numericLayouts/") +
           QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Starts from a valid card for AI1 and changes one key, so a rejection can be put down to that key
// alone. An Undefined value stands for "take the key out", which lets the data rows express a
// missing key.
QJsonObject withCardKey(const QString& key, const QJsonValue& value) {
    QJsonObject card = cardJson("AI1");
    if (value.isUndefined()) {
        card.remove(key);
    } else {
        card.insert(key, value);
    }
    return layoutJson({card});
}

// The cards name no channel and so follow the selection; they are valid whatever the channel list
// is. A count of 0 gives a layout with an empty card array.
QJsonObject cardsFollowing(int count) {
    QJsonArray cards;
    for (int i = 0; i < count; ++i) {
        cards.append(cardJson());
    }
    return layoutJson(cards);
}

// Runs work on the editor once its modal loop runs, then presses the button.
void whenEditorOpens(NumericDeck& deck, std::function<void(QDialog*, QTableWidget*)> work, bool accept) {
    // The timer has to be queued before editNumericDisplays() is called, because that call blocks
    // in the dialog's modal loop and the timer fires inside it. By then this function has
    // returned, so work and accept are captured by value; deck is captured by reference and must
    // outlive the dialog.
    QTimer::singleShot(0, &deck, [&deck, work, accept] {
        auto* dialog = deck.findChild<QDialog*>("numericEditor");
        // A failed check in here returns from the lambda, not from the test function, though it
        // still marks the running test as failed.
        QVERIFY(dialog != nullptr);
        work(dialog, dialog->findChild<QTableWidget*>("numericEditorTable"));
        auto* box = dialog->findChild<QDialogButtonBox*>("numericEditorButtons");
        // The click ends the modal loop and lets editNumericDisplays() return to the test. Without
        // it the test would stay blocked.
        box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

// Compares the visible text exactly, so a caller has to pass the text of the language that is
// installed at that moment. Returns null when no button matches.
QPushButton* buttonNamed(QDialog* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// The second entry, with id AI1/voltage, is the one the deck hides. That leaves AI1, AI2 and calc
// to show, in this order; the expected keys and the editor's combo indexes depend on it.
const std::vector<ChannelDescriptor> kChannels = {bridge("AI1"), deviceVoltage("AI1"), iepe("AI2"),
                                                  calculated("calc")};

} // namespace

// The tests share the application's settings, theme and language. init() resets the first two; a
// test that installs another language has to put zh_CN back itself, since others look up buttons
// by their Chinese text.
class NumericLayoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsFolder_;

private slots:
    // Runs once, before the first init(), so the clear() there already works on the settings
    // arranged here.
    void initTestCase() { fixture::usePrivateSettings(settingsFolder_); }
    // Runs before each test function and each data row. Many tests use kChannels and therefore the
    // same settings key, so a layout left behind by one would be loaded by the next live deck.
    void init() {
        setTheme(Theme::Light, false);
        applicationSettings().clear();
    }

    // Limits are tested from both sides where a row pair exists: 8 cards pass and 9 fail, 100 ms
    // passes and 99 fails, type 11 passes and 12 fails. Each rejected row breaks a single rule.
    void readingRules_data() {
        QTest::addColumn<QJsonObject>("layout");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("eight cards") << cardsFollowing(8) << true;
        QTest::newRow("nine cards") << cardsFollowing(9) << false;
        QTest::newRow("no cards") << cardsFollowing(0) << false;
        QJsonObject version2 = cardsFollowing(1);
        version2.insert("version", 2);
        QTest::newRow("version 2") << version2 << false;
        QJsonObject noVersion = cardsFollowing(1);
        noVersion.remove("version");
        QTest::newRow("no version") << noVersion << false;
        QTest::newRow("interval 100") << withCardKey("intervalMs", 100) << true;
        QTest::newRow("interval 99") << withCardKey("intervalMs", 99) << false;
        QTest::newRow("interval 60001") << withCardKey("intervalMs", 60001) << false;
        // 150.5 lies inside the permitted range, so the fraction is the sole reason for the
        // rejection.
        QTest::newRow("interval not integral") << withCardKey("intervalMs", 150.5) << false;
        QTest::newRow("decimals 9") << withCardKey("decimals", 9) << true;
        QTest::newRow("decimals 10") << withCardKey("decimals", 10) << false;
        // A missing key rejects the layout; the reader does not fill in a default.
        QTest::newRow("missing decimals") << withCardKey("decimals", QJsonValue::Undefined) << false;
        QTest::newRow("width 199") << withCardKey("width", 199) << false;
        QTest::newRow("width 1201") << withCardKey("width", 1201) << false;
        QTest::newRow("width 1200") << withCardKey("width", 1200) << true;
        QTest::newRow("height 99") << withCardKey("height", 99) << false;
        QTest::newRow("height 401") << withCardKey("height", 401) << false;
        QTest::newRow("type 11") << withCardKey("type", 11) << true;
        QTest::newRow("type 12") << withCardKey("type", 12) << false;
        QTest::newRow("missing type") << withCardKey("type", QJsonValue::Undefined) << false;
        QTest::newRow("unknown channel") << layoutJson({cardJson("AI5")}) << false;
        // A card of a hidden channel is left out without an error as long as another card remains.
        // In the next row nothing remains, and the layout is rejected like an empty one.
        QTest::newRow("hidden channel dropped") << layoutJson({cardJson("AI1/voltage"), cardJson("AI2")}) << true;
        QTest::newRow("only hidden channels") << layoutJson({cardJson("AI1/voltage")}) << false;
        // The 99 is the interval, one below the limit. A hidden channel's card is checked before
        // it is dropped, so its bad value rejects the whole layout although AI2 is fine.
        QTest::newRow("hidden but out of range")
            << layoutJson({cardJson("AI1/voltage", 0, 99), cardJson("AI2")}) << false;
        QTest::newRow("channel ids are case-sensitive") << layoutJson({cardJson("ai1")}) << false;
        QTest::newRow("non-object card") << layoutJson({QJsonValue(3)}) << false;
    }
    // Tests each layout twice: on the reader alone, then on a deck, which has to split the
    // channels into shown and hidden ones by itself and reach the same verdict.
    void readingRules() {
        QFETCH(QJsonObject, layout);
        QFETCH(bool, accepted);
        std::vector<ChannelDescriptor> shown;
        std::vector<std::string> hidden;
        for (const ChannelDescriptor& channel : kChannels) {
            if (channel.deviceCalculated) {
                hidden.push_back(channel.id);
            } else {
                shown.push_back(channel);
            }
        }
        QCOMPARE(numericCardsFromJson(layout, shown, hidden).has_value(), accepted);

        // The deck takes the same decision and keeps its cards on a rejection.
        DeckRig rig;
        // The deck must know its channels first: with an empty list it would refuse the cards that
        // name one.
        rig.update(snapshotOf({}), kChannels, "");
        // Taken before the load, to prove that a rejected layout changes nothing, not even the
        // cards ahead of the faulty one.
        const QJsonObject before = rig.deck->numericLayoutToJson();
        QCOMPARE(rig.deck->numericLayoutFromJson(layout), accepted);
        if (!accepted) {
            QCOMPARE(rig.deck->numericLayoutToJson(), before);
        }
    }

    // Of two cards one belongs to a hidden channel, so a single card is left and moves to index 0.
    // The arguments 4, 2500 and 1 come back as type, interval and decimals, and the size is the
    // 280 by 100 that cardJson supplies.
    void readDefaultsAndHiddenCards() {
        DeckRig rig;
        QVERIFY(rig.load(layoutJson({cardJson("AI1/voltage", 3), cardJson("AI2", 4, 2500, 1)}), kChannels));
        const std::vector<NumericCard>& cards = rig.deck->cards();
        QCOMPARE(cards.size(), std::size_t(1));
        QCOMPARE(cards[0].channel, QStringLiteral("AI2"));
        QCOMPARE(cards[0].type, Minimum);
        QCOMPARE(cards[0].intervalMs, 2500);
        QCOMPARE(cards[0].decimals, 1);
        QCOMPARE(QSize(cards[0].width, cards[0].height), QSize(280, 100));
        QCOMPARE(rig.deck->hiddenChannelIds(), std::vector<std::string>{"AI1/voltage"});
        // Three of the four channels remain in the deck's own list; the hidden one is reported
        // through hiddenChannelIds() instead.
        QCOMPARE(rig.deck->channels().size(), std::size_t(3));
    }

    // No update() has run, so no id is known yet. A card that follows the selection needs none and
    // is accepted.
    void aDeckWithoutChannelsTakesOnlyFollowingCards() {
        DeckRig rig(true);
        QVERIFY(!rig.deck->numericLayoutFromJson(layoutJson({cardJson("AI1")})));
        QVERIFY(rig.deck->numericLayoutFromJson(layoutJson({cardJson()})));
    }

    // The key includes hidden channels and depends on the order of the list. A change to the ids,
    // their order or the hash would leave layouts stored under the old key unread.
    void keyCoversEveryIdInListOrder() {
        const QString key = numericLayoutSettingsKey(kChannels);
        QCOMPARE(key, expectedKey({"AI1", "AI1/voltage", "AI2", "calc"}));
        // 15 characters for the "numericLayouts/" prefix and 64 for a SHA-256 digest in
        // hexadecimal.
        QCOMPARE(key.size(), 15 + 64);
        std::vector<ChannelDescriptor> reversed(kChannels.rbegin(), kChannels.rend());
        QVERIFY(numericLayoutSettingsKey(reversed) != key);

        DeckRig rig;
        rig.update(snapshotOf({}), kChannels, "");
        QCOMPARE(rig.deck->layoutKey(), key);
    }

    // A live deck looks for a stored layout when update() brings a new channel set, so each
    // setting has to be written before the update that should read it.
    void liveDeckLoadsTheLayoutOfItsChannelSet() {
        const QString key = numericLayoutSettingsKey(kChannels);
        applicationSettings().setValue(
            key, QJsonDocument(layoutJson({cardJson("AI2", 5), cardJson("calc", 1)})).toJson(QJsonDocument::Compact));
        DeckRig rig;
        rig.update(snapshotOf({}), kChannels, "AI1");
        // Two cards prove that the stored layout was used, as the defaults would be three.
        QCOMPARE(rig.deck->cards().size(), std::size_t(2));
        QCOMPARE(rig.deck->cards()[1].channel, QStringLiteral("calc"));

        // A set whose stored layout names a channel it lacks gets the defaults.
        const std::vector<ChannelDescriptor> other = {bridge("AI1")};
        applicationSettings().setValue(numericLayoutSettingsKey(other),
                                       QJsonDocument(layoutJson({cardJson("AI2")})).toJson(QJsonDocument::Compact));
        rig.update(snapshotOf({}), other, "AI1");
        QCOMPARE(rig.deck->cards().size(), std::size_t(3));
        QCOMPARE(rig.deck->cards()[1].type, Maximum);

        // An unreadable setting too.
        const std::vector<ChannelDescriptor> third = {bridge("AI3")};
        applicationSettings().setValue(numericLayoutSettingsKey(third), QByteArray("{\"cards\":"));
        // Gives the deck a single card first. The three cards found after the next update can then
        // come from the defaults alone, not from the set shown before.
        QVERIFY(rig.load(layoutJson({cardJson("AI1")}), other));
        rig.update(snapshotOf({}), third, "AI3");
        QCOMPARE(rig.deck->cards().size(), std::size_t(3));
        QVERIFY(rig.deck->cards()[0].channel.isEmpty());
    }

    // Compares the bytes, not the parsed content. QJsonObject keeps its keys sorted, which puts
    // "cards" before "version" and fixes the order inside the card as well.
    void savedTextIsCompactWithCardsFirst() {
        DeckRig rig;
        QVERIFY(rig.load(layoutJson({cardJson("AI2", 6, 500, 2)}), kChannels));
        rig.deck->saveNumericLayout();
        QCOMPARE(applicationSettings().value(rig.deck->layoutKey()).toByteArray(),
                 QByteArray(R"({"cards":[{"channel":"AI2","decimals":2,"height":100,"intervalMs":500,"type":6,)"
                            R"("width":280}],"version":1})"));
    }

    // A replay deck has an empty layout key. Neither an explicit save nor a resize may write, and
    // since init() cleared the settings, any key found here would come from this deck.
    void replayDeckStoresNothing() {
        DeckRig rig(true);
        rig.update(snapshotOf({}), kChannels, "AI1");
        QVERIFY(rig.deck->layoutKey().isEmpty());
        QVERIFY(rig.deck->numericLayoutFromJson(layoutJson({cardJson("AI2")})));
        rig.deck->saveNumericLayout();
        rig.deck->resizeCard(0, QSize(500, 200));
        QVERIFY(applicationSettings().allKeys().isEmpty());
        // Its cards stay when the channel list changes.
        rig.update(snapshotOf({}), {bridge("AI2")}, "AI2");
        QCOMPARE(rig.deck->cards()[0].channel, QStringLiteral("AI2"));
    }

    // The size 420 by 160 has no column in the editor, so the edited row must keep it from the
    // existing card.
    void editorAppliesItsRowsInOrder() {
        DeckRig rig;
        QVERIFY(rig.load(layoutJson({cardJson("AI2", 5)}), kChannels));
        rig.deck->resizeCard(0, QSize(420, 160));
        QStringList order;
        // Runs inside editNumericDisplays(), at the moment the signal is emitted. It fixes the
        // order a listener may rely on: the new cards and their frames exist and the layout is
        // already stored.
        connect(rig.deck.get(), &NumericDeck::configurationEdited, rig.deck.get(), [&] {
            order << QStringLiteral("edited");
            const QJsonObject saved =
                QJsonDocument::fromJson(applicationSettings().value(rig.deck->layoutKey()).toByteArray()).object();
            QCOMPARE(saved, rig.deck->numericLayoutToJson());
            QCOMPARE(rig.deck->cards().size(), std::size_t(2));
            QVERIFY(rig.deck->cards()[1].cardFrame != nullptr);
        });
        whenEditorOpens(
            *rig.deck,
            [](QDialog* dialog, QTableWidget* table) {
                QCOMPARE(table->rowCount(), 1);
                QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(0, 0))->currentText(), QStringLiteral("IEPE AI2"));
                buttonNamed(dialog, QStringLiteral("添加显示"))->click();
                QCOMPARE(table->rowCount(), 2);
                // Entry 0 is the one that follows the selection, then come AI1, AI2 and calc. The
                // hidden voltage channel is not offered, otherwise calc would be at 4.
                qobject_cast<QComboBox*>(table->cellWidget(1, 0))->setCurrentIndex(3); // calc
                qobject_cast<QComboBox*>(table->cellWidget(1, 1))->setCurrentIndex(9);
                // The column is in seconds; the card stores 2500 ms.
                qobject_cast<QDoubleSpinBox*>(table->cellWidget(1, 2))->setValue(2.5);
                qobject_cast<QSpinBox*>(table->cellWidget(1, 3))->setValue(0);
            },
            true);
        // Blocks until the queued work has pressed OK, so the checks below see the finished
        // result.
        rig.deck->editNumericDisplays();
        QCOMPARE(order, QStringList{"edited"});
        const std::vector<NumericCard>& cards = rig.deck->cards();
        QCOMPARE(cards[0].channel, QStringLiteral("AI2"));
        QCOMPARE(QSize(cards[0].width, cards[0].height), QSize(420, 160));
        QCOMPARE(cards[1].channel, QStringLiteral("calc"));
        QCOMPARE(cards[1].type, AcquisitionTime);
        QCOMPARE(cards[1].intervalMs, 2500);
        QCOMPARE(cards[1].decimals, 0);
        // The dialog must be gone when the call returns, or the next findChild by this name could
        // return the old one.
        QVERIFY(rig.deck->findChild<QDialog*>("numericEditor") == nullptr);
    }

    // The hint's sentences are translated one by one: in English each ends
    // in a full stop that needs a space before the next, while Chinese runs
    // them together.
    void editorHintReadsAsSentences_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("joint");
        QTest::newRow("en") << "en" << "at this interval. Whole-record extremes";
        QTest::newRow("zh_TW") << "zh_TW" << "重新整理。整段";
        QTest::newRow("zh_CN") << "zh_CN" << "刷新。整段";
    }
    // The hint is copied out while the dialog is open, because the label does not outlive the
    // call. Cancel is enough, as nothing is edited.
    void editorHintReadsAsSentences() {
        QFETCH(QString, language);
        QFETCH(QString, joint);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        DeckRig rig;
        rig.update(snapshotOf({}), kChannels, "");
        QString hint;
        whenEditorOpens(
            *rig.deck, [&hint](QDialog* dialog, QTableWidget*) { hint = dialog->findChild<QLabel*>("dialogHint")->text(); },
            false);
        rig.deck->editNumericDisplays();
        // Put back before the check: a failing QVERIFY2 returns at once and would leave the other
        // language to the tests that follow.
        tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        QVERIFY2(hint.contains(joint), qPrintable(hint));
    }

    // Every combo in the editor's rows and every column heading shows its
    // whole text at the dialog's opening size, drawn with the main window's
    // sheet, in each language.
    void editorCombosShowTheirWholeText_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh_TW") << "zh_TW";
        QTest::newRow("zh_CN") << "zh_CN";
    }
    void editorCombosShowTheirWholeText() {
        QFETCH(QString, language);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        DeckRig rig;
        rig.deck->setStyleSheet(mainWindowStyleSheet(Theme::Light));
        rig.update(snapshotOf({}), kChannels, "");
        // Collects each text that is cut, so that one run reports them together instead of
        // stopping at the first.
        QStringList cut;
        whenEditorOpens(
            *rig.deck,
            [&cut](QDialog* dialog, QTableWidget* table) {
                // The widths are final only after the dialog has been shown and the pending layout
                // events have run.
                dialog->show();
                QCoreApplication::processEvents();
                for (int column = 0; column < 2; ++column) {
                    auto* combo = qobject_cast<QComboBox*>(table->cellWidget(0, column));
                    if (combo->width() < combo->sizeHint().width()) {
                        cut << QStringLiteral("\"%1\" %2 px of %3").arg(combo->currentText()).arg(combo->width()).arg(
                                   combo->sizeHint().width());
                    }
                }
                const QHeaderView* header = table->horizontalHeader();
                for (int column = 0; column < header->count(); ++column) {
                    // The visible part of a heading is limited by its section and by the edge of
                    // the viewport. A section 120 px wide that starts at 400 in a viewport of 480
                    // shows 80 px.
                    const int shown = std::min(header->sectionSize(column),
                                               header->viewport()->width() - header->sectionViewportPosition(column));
                    if (shown < header->sectionSizeHint(column)) {
                        cut << QStringLiteral("heading \"%1\" %2 px of %3")
                                   .arg(table->horizontalHeaderItem(column)->text())
                                   .arg(shown)
                                   .arg(header->sectionSizeHint(column));
                    }
                }
            },
            false);
        rig.deck->editNumericDisplays();
        tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // 0.0125 s would be 12.5 ms and ends at the lower limit of 100 ms. 1.0005 s lies half a
    // millisecond above 1000 and is expected to round up to 1001.
    void editorIntervals_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("0.1 s") << 0.1 << 100;
        QTest::newRow("2.5 s") << 2.5 << 2500;
        QTest::newRow("60 s") << 60.0 << 60000;
        QTest::newRow("below the range") << 0.0125 << 100;
        QTest::newRow("1.0005 s") << 1.0005 << 1001;
    }
    void editorIntervals() {
        QFETCH(double, seconds);
        DeckRig rig;
        rig.update(snapshotOf({}), kChannels, "");
        whenEditorOpens(
            *rig.deck,
            [seconds](QDialog*, QTableWidget* table) {
                auto* interval = qobject_cast<QDoubleSpinBox*>(table->cellWidget(0, 2));
                interval->setDecimals(4); // the value between two of the editor's steps
                interval->setValue(seconds);
            },
            true);
        rig.deck->editNumericDisplays();
        QTEST(rig.deck->cards()[0].intervalMs, "intervalMs");
    }

    // The editor opens with the three default cards and must keep between one and eight rows.
    void editorRowLimitsAndCancel() {
        DeckRig rig;
        rig.update(snapshotOf({}), kChannels, "");
        const QJsonObject before = rig.deck->numericLayoutToJson();
        QSignalSpy edited(rig.deck.get(), &NumericDeck::configurationEdited);
        whenEditorOpens(
            *rig.deck,
            [](QDialog* dialog, QTableWidget* table) {
                QPushButton* add = buttonNamed(dialog, QStringLiteral("添加显示"));
                QPushButton* remove = buttonNamed(dialog, QStringLiteral("删除所选"));
                // Seven clicks on three rows would make ten; adding stops at eight.
                for (int i = 0; i < 7; ++i) {
                    add->click();
                }
                QCOMPARE(table->rowCount(), 8);
                // With no current cell there is no row to delete, and the click must change
                // nothing.
                table->setCurrentCell(-1, -1);
                remove->click();
                QCOMPARE(table->rowCount(), 8);
                // Nine attempts on eight rows: the last two must leave the remaining row alone.
                // The cell is set again each time because deleting a row moves the current one.
                for (int i = 0; i < 9; ++i) {
                    table->setCurrentCell(0, 0);
                    remove->click();
                }
                QCOMPARE(table->rowCount(), 1);
            },
            false);
        rig.deck->editNumericDisplays();
        // Cancel discards the row changes made above: same layout, no signal and nothing stored.
        QCOMPARE(rig.deck->numericLayoutToJson(), before);
        QCOMPARE(edited.count(), 0);
        QVERIFY(applicationSettings().allKeys().isEmpty());
    }

    void editorTurnsAnUnofferedChannelIntoFollowing() {
        // It has to be a replay deck: that one keeps its AI9 card when the channel list changes,
        // where a live deck would load the layout of the new set.
        DeckRig rig(true);
        QVERIFY(rig.load(layoutJson({cardJson("AI9", 2)}), {bridge("AI9")}));
        rig.update(snapshotOf({}), {bridge("AI1")}, "AI1");
        whenEditorOpens(
            *rig.deck,
            [](QDialog*, QTableWidget* table) {
                QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(0, 0))->currentText(),
                         QStringLiteral("跟随当前选择"));
            },
            true);
        // Accepting writes what the combo shows, so the card loses its AI9 channel and follows the
        // selection from now on. Its type is untouched.
        rig.deck->editNumericDisplays();
        QVERIFY(rig.deck->cards()[0].channel.isEmpty());
        QCOMPARE(rig.deck->cards()[0].type, Rms);
    }
};

// Builds main() with an application object, which the widgets need. The moc file is included after
// it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(NumericLayoutTest)
#include "test_numeric_layout.moc"
