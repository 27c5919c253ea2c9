#pragma once

// One card of a numeric deck: what it shows (the part a layout stores) and,
// while it is on screen, the widgets that show it. The widgets belong to the
// deck's widget tree; the record only points at them.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

class QFrame;
class QLabel;
class QPropertyAnimation;
class QWidget;

namespace tovrin::desktop {

class CardGrip;
class DisplaySettingsButton;
class NumericCaption;

// Stored in layouts by value; the value is also the row of the type list.
enum NumericDisplayType : int {
    Current = 0,
    Mean = 1,
    Rms = 2,
    AcRms = 3,
    Minimum = 4,
    Maximum = 5,
    PeakToPeak = 6,
    RunMaximum = 7,
    RunMinimum = 8,
    AcquisitionTime = 9,
    RawHex = 10,
    RawBinary = 11,
};

inline constexpr int kNumericDisplayTypeCount = 12;

// The twelve labels, translated, in the order of the values.
QStringList numericDisplayTypeNames(bool replay = false);

// The label of one type, translated; the label of Current for any other
// value. On a replay there is nothing live: Current reads the value at the
// replay cursor and is named so.
QString numericDisplayTypeName(int type, bool replay = false);

// The untranslated label of a type (its catalogue key, or "RMS" / "AC RMS"
// as they stand); the label of Current for any other value.
const char* numericDisplayTypeLabel(int type);

// Limits of a card's stored fields.
inline constexpr int kMinimumIntervalMs = 100;
inline constexpr int kMaximumIntervalMs = 60000;
inline constexpr int kMaximumDecimals = 9;
inline constexpr int kMinimumCardWidth = 200;
inline constexpr int kMaximumCardWidth = 1200;
inline constexpr int kMinimumCardHeight = 100;
inline constexpr int kMaximumCardHeight = 400;
inline constexpr int kDefaultCardWidth = 280;
inline constexpr int kDefaultCardHeight = 100;
// A deck never holds more cards than this.
inline constexpr int kMaximumNumericCards = 8;

// What a card's activity badge says, which decides its colour.
enum class CardActivity { Stopped, Running, Replay, Fault };

struct NumericCard {
    QString channel; // empty: follows the current selection
    NumericDisplayType type = Current;
    int intervalMs = 100; // refresh interval and statistics window
    int decimals = 3;
    QLabel* signLabel = nullptr;
    QLabel* valueLabel = nullptr;
    QLabel* unitLabel = nullptr;
    NumericCaption* caption = nullptr;
    QLabel* activityLabel = nullptr; // only with the precision presentation
    std::int64_t nextDueMs = 0;      // deck-clock time of the next refresh; 0 = due now
    int width = kDefaultCardWidth;
    int height = kDefaultCardHeight;
    QFrame* cardFrame = nullptr;
    QWidget* valueRow = nullptr;
    DisplaySettingsButton* editButton = nullptr;
    CardGrip* grip = nullptr;
    QPointer<QPropertyAnimation> moveAnimation;
    QRect targetGeometry;
    bool overRangeShown = false;
    int reservedDigits = 1; // integer digits the value area is sized for
    CardActivity activity = CardActivity::Stopped; // what the badge says now
};

} // namespace tovrin::desktop
