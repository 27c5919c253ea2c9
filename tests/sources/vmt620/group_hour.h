#pragma once

// An hour of device time through the sample timing of a group of four
// instruments on a busy computer, simulated frame by frame: whatever the
// reading threads do, whether or not the instruments sample at the rate
// they report and whatever their millisecond clocks show, each recorded
// time stays within 5 ms of the instant the sample was taken, every block
// starts after the previous one ended, no run of blocks claims a period
// beyond the ratio's bound, the four members agree about one instant within
// 5 ms, and a departing rate is noted where, and only where, the samples
// depart. Samples departing beyond the largest departure keep to the
// reported rate instead, without a jump. A suspend of the host is said
// once, and the times keep the samples' true instants across it. The
// tables are spread over several test programs, each well within two
// minutes under the sanitizers.
#include "sources/vmt620/sample_timing.h"
#include "sources/vmt620/timing_notes.h"
#include "tests/support/row_share.h"

#include <QtTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace grouphour {

using tovrin::vmt620::ArrivalEnvelope;
using tovrin::vmt620::FrameTime;
using tovrin::vmt620::SampleTiming;
using tovrin::vmt620::TimingNotes;

struct HostBehaviour {
    double readLateness = 0.0; // every read comes up to this late, at random
    double stall = 0.0;        // the reading thread stops this long, every kStallEvery seconds
    double firstLate = 0.0;    // the first read comes this late after start
    double hostPpm = 0.0;      // the host clock's rate against the instrument's
    double longStall = 0.0;    // the reading thread stops this long once, at kLongStallAt
    double ratePpm = 0.0;      // the instrument samples this much faster than the rate it reports
    // The instrument's millisecond clock, apart from its samples and from the
    // host: its rate against true time, one step forward at a moment, and
    // stamps that come up to this late at random.
    double clockPpm = 0.0;
    double clockStep = 0.0;
    double clockStepAt = 0.0;
    double clockJitter = 0.0;
    double firstSample = 0.0; // the first sample is taken this long after start returned
    // The host clock the program reads is slewed apart from the host's own
    // oscillator: steadily by this much, and once by slewAmount seconds at
    // slewPpm from slewAt on (as NTP corrects an offset).
    double steadySlewPpm = 0.0;
    double slewAmount = 0.0;
    double slewPpm = 0.0;
    double slewAt = 0.0;
    // The host is suspended this long at suspendAt (seconds after start on
    // a clock that runs on through it): its clocks stop, the instrument
    // samples on, and the frames of the sleep are read at the resume.
    double suspend = 0.0;
    double suspendAt = 0.0;
};

// How long the host has slept by `instant`, on the clock that runs on
// through a suspend.
inline double asleepBy(const HostBehaviour& behaviour, double instant) {
    return std::clamp(instant - behaviour.suspendAt, 0.0, behaviour.suspend);
}

// Where NTP starts or stops slewing, the host clock changes its pace within
// a block: no block period follows it there, and the times close what that
// leaves within seconds. The periods are checked elsewhere.
constexpr double kSlewChangeReach = 5.0;

inline bool nearSlewChange(const HostBehaviour& behaviour, double unslewed) {
    if (behaviour.slewAmount == 0.0) {
        return false;
    }
    const double end = behaviour.slewAt + std::abs(behaviour.slewAmount) / (behaviour.slewPpm * 1e-6);
    return std::abs(unslewed - behaviour.slewAt) < kSlewChangeReach ||
           std::abs(unslewed - end) < kSlewChangeReach;
}

// The reading of the host clock the program reads when the host's own
// oscillator reads `unslewed`.
inline double slewedReading(const HostBehaviour& behaviour, double unslewed) {
    double slewed = unslewed * (1.0 + behaviour.steadySlewPpm * 1e-6);
    if (behaviour.slewAmount != 0.0 && unslewed > behaviour.slewAt) {
        const double slewedSoFar = (unslewed - behaviour.slewAt) * behaviour.slewPpm * 1e-6;
        slewed += std::copysign(std::min(slewedSoFar, std::abs(behaviour.slewAmount)), behaviour.slewAmount);
    }
    return slewed;
}

constexpr double kRunSeconds = 3600.0;
// The times settle within this after the first read: only then does the
// host show where the first sample lay.
constexpr double kWarmUpSeconds = 60.0;
constexpr double kBeyondLimitSaidSeconds = 130.0;
constexpr double kTolerance = 0.005;
constexpr double kLongStallAt = 600.0;
// Below this rate every frame carries one sample.
constexpr double kSlowRateHz = 60.0;
constexpr std::size_t kSamplesPerFastFrame = 32;
constexpr double kReadPace = 0.005;  // a reader on time reads again this soon
constexpr double kStallEvery = 97.0; // so that stalls meet every phase of a second
constexpr double kMergeReach = 0.5;  // blocks further apart start a new run
constexpr std::size_t kMembers = 4;

// The members differ in everything the host does to them: when their start
// returned, how long the start's answer took after the instrument began
// sampling, the link's latency, their reader's luck and the phase of their
// stalls.
struct Member {
    double startReturned; // host seconds after the group's time base
    double answerDelay;   // sampling began this long before start returned
    double linkLatency;
    std::uint64_t seed;
    double stallPhase;
};
constexpr std::array<Member, kMembers> kMembersOfGroup{{
    {0.000, 0.0020, 0.0002, 1, 5.0},
    {0.004, 0.0005, 0.0008, 2, 18.0},
    {0.011, 0.0060, 0.0000, 3, 31.0},
    {0.027, 0.0010, 0.0005, 4, 44.0},
}};

// A small generator whose numbers are the same with every standard library.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    double uniform() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_;
};

// When the member's reading thread handles a frame that reached the host at
// `arrival` (host seconds after the time base).
class Reader {
public:
    Reader(const HostBehaviour& behaviour, const Member& member)
        : behaviour_(behaviour), member_(member), random_(member.seed) {}

    double handles(double arrival) {
        double handled = arrival;
        if (behaviour_.readLateness > 0.0) {
            while (nextRead_ < arrival) {
                nextRead_ += kReadPace + behaviour_.readLateness * random_.uniform();
            }
            handled = nextRead_;
        }
        if (behaviour_.longStall > 0.0 && handled >= kLongStallAt + member_.stallPhase) {
            handled = std::max(handled, kLongStallAt + member_.stallPhase + behaviour_.longStall);
        }
        if (behaviour_.suspend > 0.0 && handled >= behaviour_.suspendAt) {
            handled = std::max(handled, behaviour_.suspendAt + behaviour_.suspend);
        }
        if (behaviour_.stall > 0.0 && handled >= member_.stallPhase) {
            const double stallStart =
                member_.stallPhase + std::floor((handled - member_.stallPhase) / kStallEvery) * kStallEvery;
            handled = std::max(handled, stallStart + behaviour_.stall);
        }
        return std::max(handled, member_.startReturned + behaviour_.firstLate);
    }

private:
    HostBehaviour behaviour_;
    Member member_;
    SplitMix random_;
    double nextRead_ = 0.0;
};

struct MemberFigures {
    double worstError = 0.0; // seconds, after the warm-up
    std::optional<double> departingRateHz; // as noted at the end of the hour
    std::optional<double> rateBeyondLimitHz; // the same, for a departure not followed
    double lowestPace = 1.0; // block periods and steps within runs, over the nominal period
    double highestPace = 1.0;
    double lowestSettledPace = 1.0; // the same after the warm-up
    double highestSettledPace = 1.0;
    std::vector<double> errorEachSecond; // recorded less true, the first block of each second
    int backwards = 0;                   // blocks starting before the previous one ended
    int placements = 0;                  // forward jumps within a run, during the warm-up
    int jumps = 0;                       // steps off the samples' instants after the warm-up
    std::vector<tovrin::SourceNote> notes; // every note said, in order
};

// The samples' rate on the host clock against the one reported: the host
// clock runs at the host oscillator's pace, slewed steadily (NTP keeps it
// true where the oscillator is off); passing slews do not count.
inline double hostRateDeparture(const HostBehaviour& behaviour) {
    const double hostClockPace = (1.0 + behaviour.hostPpm * 1e-6) * (1.0 + behaviour.steadySlewPpm * 1e-6);
    return (1.0 + behaviour.ratePpm * 1e-6) / hostClockPace - 1.0;
}

// Samples departing further than this are not followed: their times keep to
// the reported rate.
inline bool beyondTheLimit(const HostBehaviour& behaviour) {
    // A departure right at the limit, as rounding gives it, is within it.
    return std::abs(hostRateDeparture(behaviour)) > ArrivalEnvelope::kLargestDeparture + 1e-12;
}

// Written for speed unoptimised: the hour is millions of frames.
inline double checkedFrom(const HostBehaviour& behaviour) {
    // A departure just beyond the largest one may take the arrivals a
    // little longer to tell from one right at it; the times keep to the
    // reported rate by the time the departure is said.
    return behaviour.firstLate + (beyondTheLimit(behaviour) ? kBeyondLimitSaidSeconds : kWarmUpSeconds);
}

// The periods keep to the ratio's bound around the rate the instrument
// reports until the arrivals have shown the samples' true rate, and then
// close the distance gathered by then at up to the departure they show.
inline double placementBeyond(const HostBehaviour& behaviour) {
    // Slower samples depart further in host seconds per sample; until a
    // departure beyond the largest one is told from one within it, the
    // times may catch up with it at twice its figure.
    const double rate = behaviour.ratePpm * 1e-6;
    const double caughtUp = beyondTheLimit(behaviour) ? 2.0 : 1.0;
    return ArrivalEnvelope::kRatioBound + 1e-6 + caughtUp * std::abs(rate) / std::min(1.0, 1.0 + rate) +
           (std::abs(behaviour.hostPpm) + std::abs(behaviour.steadySlewPpm)) * 1e-6;
}

inline MemberFigures simulate(const HostBehaviour& behaviour, const Member& member, double rateHz) {
    const std::size_t samplesPerFrame = rateHz < kSlowRateHz ? 1 : kSamplesPerFastFrame;
    const double period = 1.0 / rateHz;
    // Five clocks: the samples come at their own rate in true time, the
    // host's oscillator and the instrument's millisecond clock run apart
    // from it, the host clock the program reads is slewed apart from the
    // oscillator, and both host clocks stop while the host is suspended,
    // where a fifth runs on. Instants below are on the oscillator as if it
    // ran on through a suspend, unless named.
    const double truePeriod = period / (1.0 + behaviour.ratePpm * 1e-6);
    const double hostPeriod = (1.0 + behaviour.hostPpm * 1e-6) * truePeriod;
    const double samplingBegan =
        member.startReturned + (behaviour.firstSample > 0.0 ? behaviour.firstSample : -member.answerDelay);
    const auto awake = [&behaviour](double instant) { return instant - asleepBy(behaviour, instant); };
    const auto hostClock = [&](double instant) { return slewedReading(behaviour, awake(instant)); };
    // The host clock as it would read had it run on through a suspend: the
    // samples' true instants.
    const auto reading = [&](double instant) { return hostClock(instant) + asleepBy(behaviour, instant); };
    const double startReading = reading(member.startReturned);
    const double startAwake = awake(member.startReturned);
    const double startAsleep = asleepBy(behaviour, member.startReturned);
    // Samples beyond the largest departure keep to the reported rate: their
    // instants are their index's at that rate, from where the times stand
    // after the warm-up.
    const bool beyond = beyondTheLimit(behaviour);
    const double followedPace = beyond ? 1.0 + hostRateDeparture(behaviour) : 1.0;
    std::optional<double> beyondFrom;
    SplitMix stampJitter(member.seed + 100);
    std::uint32_t previousMs = 0;
    const double span = static_cast<double>(samplesPerFrame - 1);
    Reader reader(behaviour, member);
    SampleTiming timing;
    TimingNotes notes;
    MemberFigures figures;
    figures.errorEachSecond.assign(static_cast<std::size_t>(kRunSeconds), 0.0);
    std::size_t nextSecond = 0;
    double previousLast = -1e9;
    double previousLastTaken = 0.0;
    std::optional<double> previousError;
    const auto frames = static_cast<std::uint64_t>(kRunSeconds * rateHz) / samplesPerFrame;
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        const std::uint64_t first = frame * samplesPerFrame;
        const double taken = samplingBegan + hostPeriod * static_cast<double>(first); // the true instant
        const double handled = reader.handles(taken + hostPeriod * span + member.linkLatency);
        const double deviceSeconds = static_cast<double>(first) * truePeriod;
        const double clockSeconds = deviceSeconds * (1.0 + behaviour.clockPpm * 1e-6) +
                                    (deviceSeconds >= behaviour.clockStepAt ? behaviour.clockStep : 0.0) +
                                    behaviour.clockJitter * stampJitter.uniform();
        // The clock itself never goes back, however late a stamp comes.
        const auto stamped = static_cast<std::uint32_t>(clockSeconds * 1000.0);
        const std::uint32_t deviceMs = frame == 0 ? stamped : std::max(previousMs, stamped);
        previousMs = deviceMs;
        const FrameTime time = timing.stamp(deviceMs, samplesPerFrame, first, rateHz,
                                            hostClock(handled) - hostClock(member.startReturned),
                                            awake(handled) - startAwake,
                                            asleepBy(behaviour, handled) - startAsleep);
        notes.collect(timing, rateHz, "member", figures.notes);
        const double recorded = time.anchor + startReading; // on the group's time base
        // A period here, and the step from the previous block's last
        // sample, as the host clock reads them (slewed), at the rate the
        // times follow.
        const auto clockSpan = [&](double from, double to) { return (reading(to) - reading(from)) * followedPace; };
        const double clockPeriod = clockSpan(taken, taken + hostPeriod);
        const double blockPeriod = time.samplePeriod.value_or(clockPeriod);
        double pace = blockPeriod / clockPeriod;
        // A block that follows the previous one closely continues its run:
        // the step between them is the run's period too.
        const double step = recorded - previousLast;
        if (!(step > 0.0)) {
            ++figures.backwards;
        }
        const double clockStep = clockSpan(previousLastTaken, taken);
        double stepPace = step > 0.0 && step <= kMergeReach && frame > 0 ? step / clockStep : 1.0;
        const bool settled = deviceSeconds >= checkedFrom(behaviour);
        // Once the arrivals have settled, the times may jump forward to
        // where they show the samples lie; a run takes that step in.
        if (!settled && stepPace > 1.0 + placementBeyond(behaviour)) {
            ++figures.placements;
            stepPace = 1.0;
        }
        for (int both = nearSlewChange(behaviour, taken) ? 2 : 0; both < 2; ++both, pace = stepPace) {
            if (pace < figures.lowestPace) {
                figures.lowestPace = pace;
            }
            if (pace > figures.highestPace) {
                figures.highestPace = pace;
            }
            if (settled && pace < figures.lowestSettledPace) {
                figures.lowestSettledPace = pace;
            }
            if (settled && pace > figures.highestSettledPace) {
                figures.highestSettledPace = pace;
            }
        }
        previousLast = recorded + blockPeriod * span;
        previousLastTaken = taken + hostPeriod * span;

        double error = recorded - reading(taken);
        if (beyond) {
            error = recorded - static_cast<double>(first) * period;
            if (settled && !beyondFrom) {
                beyondFrom = error;
            }
            error -= beyondFrom.value_or(error);
        }
        if (settled && std::abs(error) > figures.worstError) {
            figures.worstError = std::abs(error);
        }
        if (settled && previousError && std::abs(error - *previousError) > kTolerance) {
            ++figures.jumps;
        }
        previousError = error;
        if (nextSecond < figures.errorEachSecond.size() && deviceSeconds >= static_cast<double>(nextSecond)) {
            figures.errorEachSecond[nextSecond++] = error;
        }
    }
    figures.departingRateHz = timing.departingRateHz();
    figures.rateBeyondLimitHz = timing.rateBeyondLimitHz();
    return figures;
}

// A row of an hour table. A long table runs as several test entries, each
// with its share of the rows: a row of another entry's share is not listed
// here at all, and its values go nowhere.
class HourRow {
public:
    explicit HourRow(QTestData* row) : row_(row) {}
    template <typename Value>
    HourRow& operator<<(const Value& value) {
        if (row_ != nullptr) {
            *row_ << value;
        }
        return *this;
    }

private:
    QTestData* row_;
};

inline HourRow hourRow(const char* name) {
    static testsupport::RowShare share;
    return HourRow(share.keepsNext() ? &QTest::newRow(name) : nullptr);
}

// Runs the group for an hour and checks every member's times, runs and
// notes.
inline void checkTheHour(double rateHz, const HostBehaviour& behaviour) {
    std::array<MemberFigures, kMembers> members;
    for (std::size_t i = 0; i < kMembers; ++i) {
        members[i] = simulate(behaviour, kMembersOfGroup[i], rateHz);
    }
    double worstError = 0.0;
    double lowestPace = 1.0;
    double highestPace = 1.0;
    double lowestSettledPace = 1.0;
    double highestSettledPace = 1.0;
    for (const MemberFigures& member : members) {
        worstError = std::max(worstError, member.worstError);
        lowestPace = std::min(lowestPace, member.lowestPace);
        highestPace = std::max(highestPace, member.highestPace);
        lowestSettledPace = std::min(lowestSettledPace, member.lowestSettledPace);
        highestSettledPace = std::max(highestSettledPace, member.highestSettledPace);
    }
    int backwards = 0;
    int mostPlacements = 0;
    int jumps = 0;
    for (const MemberFigures& member : members) {
        backwards += member.backwards;
        mostPlacements = std::max(mostPlacements, member.placements);
        jumps += member.jumps;
    }
    double widestSpread = 0.0;
    for (auto second = static_cast<std::size_t>(std::ceil(checkedFrom(behaviour)));
         second < static_cast<std::size_t>(kRunSeconds); ++second) {
        double earliest = members[0].errorEachSecond[second];
        double latest = earliest;
        for (const MemberFigures& member : members) {
            earliest = std::min(earliest, member.errorEachSecond[second]);
            latest = std::max(latest, member.errorEachSecond[second]);
        }
        widestSpread = std::max(widestSpread, latest - earliest);
    }
    QStringList notes;
    for (const MemberFigures& member : members) {
        QStringList said;
        for (const tovrin::SourceNote& note : member.notes) {
            said << QString::fromStdString(note.event) + QLatin1Char(' ') +
                        QString::number(note.figures.back().second, 'f', 1);
        }
        notes << QLatin1Char('[') + said.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    const QString figures =
        QStringLiteral("worst |recorded - true| %1 ms, group spread %2 ms, %8 jumps, "
                       "periods %3 to %4 ppm, after the warm-up %5 to %6 ppm, notes %7")
            .arg(worstError * 1e3, 0, 'f', 3)
            .arg(widestSpread * 1e3, 0, 'f', 3)
            .arg((lowestPace - 1.0) * 1e6, 0, 'f', 1)
            .arg((highestPace - 1.0) * 1e6, 0, 'f', 1)
            .arg((lowestSettledPace - 1.0) * 1e6, 0, 'f', 1)
            .arg((highestSettledPace - 1.0) * 1e6, 0, 'f', 1)
            .arg(notes.join(QStringLiteral(" ")))
            .arg(jumps);
    qInfo("%s", qPrintable(figures));
    // Downstream, a block that starts before the previous one ended
    // stops the acquisition.
    QCOMPARE(backwards, 0);
    // Only a first sample taken late, or samples off their rate, move the
    // times off where the first frame put them; they are placed once.
    const bool placed = behaviour.firstSample > kTolerance || behaviour.ratePpm != 0.0;
    QVERIFY2(mostPlacements <= (placed ? 1 : 0), qPrintable(QString::number(mostPlacements) + " jumps"));
    // The rate the samples come at on the host clock is noted only where
    // the host's arrivals show it depart from the reported one, once, with
    // the figure they settle on; beyond the largest departure it is noted
    // as not followed, and only so. A suspend is noted once, with its length.
    const double hostRateHz = rateHz * (1.0 + hostRateDeparture(behaviour));
    const bool departs = std::abs(hostRateDeparture(behaviour)) > ArrivalEnvelope::kRatioBound;
    const bool beyondLimit = beyondTheLimit(behaviour);
    for (const MemberFigures& member : members) {
        QCOMPARE(member.departingRateHz.has_value(), departs && !beyondLimit);
        QCOMPARE(member.rateBeyondLimitHz.has_value(), beyondLimit);
        QStringList expected;
        if (behaviour.suspend > 0.0) {
            expected << QString::fromLatin1(tovrin::vmt620::kHostSleptEvent);
        }
        if (departs) {
            expected << QString::fromLatin1(beyondLimit ? tovrin::kRateBeyondLimitNote
                                                        : tovrin::vmt620::kRateDepartsEvent);
        }
        QStringList said;
        for (const tovrin::SourceNote& note : member.notes) {
            said << QString::fromStdString(note.event);
            const double figure = note.figures.back().second;
            if (note.event == tovrin::vmt620::kHostSleptEvent) {
                QVERIFY2(std::abs(figure - behaviour.suspend) < 1e-3, qPrintable(figures));
            } else {
                QVERIFY2(std::abs(figure - (hostRateHz / rateHz - 1.0) * 1e6) < 20.0, qPrintable(figures));
            }
        }
        std::sort(said.begin(), said.end());
        std::sort(expected.begin(), expected.end());
        QVERIFY2(said == expected, qPrintable(figures));
    }
    // No hole and no jump once the warm-up is over, followed or not.
    QVERIFY2(jumps == 0, qPrintable(figures));
    QVERIFY2(worstError <= kTolerance, qPrintable(figures));
    QVERIFY2(widestSpread <= kTolerance, qPrintable(figures));
    // Times an hour into the run resolve the step between two blocks to
    // about a tenth of a ppm of a period. Until the arrivals have shown the
    // samples' true rate, the periods keep to the bound around the rate the
    // instrument reports.
    const double bound = ArrivalEnvelope::kRatioBound + 1e-6;
    const double untilMeasured = placementBeyond(behaviour);
    QVERIFY2(lowestPace >= 1.0 - untilMeasured && highestPace <= 1.0 + untilMeasured, qPrintable(figures));
    QVERIFY2(lowestSettledPace >= 1.0 - bound && highestSettledPace <= 1.0 + bound, qPrintable(figures));
}

// The rows of a busy host's reading thread at one rate.
inline void addReaderRows(double rate) {
    const QByteArray at = QByteArray::number(rate, 'f', 0) + " S/s, ";
    hourRow(at + "handled on time") << rate << HostBehaviour{};
    hourRow(at + "every read late by up to 200 ms") << rate << HostBehaviour{0.2, 0.0, 0.0, 0.0};
    hourRow(at + "stalls of 1.5 s") << rate << HostBehaviour{0.0, 1.5, 0.0, 0.0};
    hourRow(at + "stalls of 4 s") << rate << HostBehaviour{0.0, 4.0, 0.0, 0.0};
}

// The rows of samples off their reported rate by each of these percentages,
// at one rate, read up to readLateness late.
inline void addDepartureRows(double rate, std::initializer_list<double> percents, double readLateness = 0.0) {
    QByteArray at = QByteArray::number(rate, 'f', 0) + " S/s, ";
    if (readLateness > 0.0) {
        at += "reads late by up to " + QByteArray::number(readLateness * 1e3) + " ms, ";
    }
    for (const double percent : percents) {
        HostBehaviour behaviour;
        behaviour.ratePpm = percent * 1e4;
        behaviour.readLateness = readLateness;
        hourRow(at + "samples " + QByteArray::number(percent) + " % off their rate") << rate << behaviour;
    }
}

// The rows of a late first frame and of the host's clock at one rate, and
// of everything at once.
inline void addStartAndClockRows(double rate) {
    const QByteArray at = QByteArray::number(rate, 'f', 0) + " S/s, ";
    hourRow(at + "first frame 2 s late") << rate << HostBehaviour{0.0, 0.0, 2.0, 0.0};
    hourRow(at + "host clock 100 ppm fast") << rate << HostBehaviour{0.0, 0.0, 0.0, 100.0};
    hourRow(at + "host clock 100 ppm slow") << rate << HostBehaviour{0.0, 0.0, 0.0, -100.0};
    hourRow(at + "all at once") << rate << HostBehaviour{0.2, 4.0, 2.0, 100.0};
}

} // namespace grouphour

Q_DECLARE_METATYPE(grouphour::HostBehaviour)
