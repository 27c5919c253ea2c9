#include "desktop/displays/curve_raster_distances.h"

#include "core/processor_features.h"

#if defined(__x86_64__) || defined(__i386__)
#define TOVRIN_CURVE_DISTANCE_LANES 1
#include "desktop/displays/curve_raster_distance_steps_512.h"
#endif

namespace tovrin::desktop::curvedistances {

#ifdef TOVRIN_CURVE_DISTANCE_LANES

bool available() {
    return processorHasAvx2() && processorHasFusedMultiplyAdd();
}

bool available512() {
    return available() && processorHasAvx512();
}

namespace {

using namespace steps;

// The strokes of a run one after another: what their pen gives is worked
// out once, and the lanes' constants stay in registers. Each capsule's rows
// go eight at a time.
__attribute__((target("avx2,fma"))) RowsTouched addCapsules256(const CoverageStrip& strip, const QPointF* ends,
                                                               std::size_t count, double radius) {
    const Pen pen = penOf(radius);
    const StripLanes stripLanes = stripLanesOf(strip);
    RowsTouched touched;
    for (std::size_t i = 0; i < count; ++i) {
        Capsule capsule;
        if (!capsuleOf(strip, pen, ends[2 * i].x(), ends[2 * i].y(), ends[2 * i + 1].x(), ends[2 * i + 1].y(),
                       capsule)) {
            continue;
        }
        for (int batch = capsule.firstRow; batch <= capsule.lastRow; batch += 8) {
            const int rows = std::min(8, capsule.lastRow - batch + 1);
            const RowBatch places = rowBatchOf(capsule, stripLanes, batch, rows);
            BatchBytes bytes;
            widenRowSpans(strip, stripLanes, batch, rows, places, bytes);
            if (bytes.allNarrow) {
                addNarrowRows(capsule, places.places, rows, bytes);
            } else {
                addRowsOneByOne(capsule, places.places, rows, bytes);
            }
        }
        // (rows without columns among them are passed over by the blend)
        touched.first = std::min(touched.first, capsule.firstRow);
        touched.last = std::max(touched.last, capsule.lastRow);
    }
    return touched;
}

// The same with the steps that 512-bit lanes do in fewer instructions. (A
// second loop rather than one shared: a step built for 512-bit lanes can
// only be built into a function built for them, and the first loop must run
// where the processor has none.)
// (GCC 12 takes the undefined upper lanes that its 512-bit intrinsics start
// from for uninitialized values)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target(TOVRIN_LANES_512))) RowsTouched
addCapsules512(const CoverageStrip& strip, const QPointF* ends, std::size_t count, double radius) {
    const Pen pen = penOf(radius);
    const StripLanes stripLanes = stripLanesOf(strip);
    RowsTouched touched;
    for (std::size_t i = 0; i < count; ++i) {
        Capsule capsule;
        if (!capsuleOf(strip, pen, ends[2 * i].x(), ends[2 * i].y(), ends[2 * i + 1].x(), ends[2 * i + 1].y(),
                       capsule)) {
            continue;
        }
        for (int batch = capsule.firstRow; batch <= capsule.lastRow; batch += 8) {
            const int rows = std::min(8, capsule.lastRow - batch + 1);
            const RowBatch places = rowBatchOf512(capsule, strip, batch);
            BatchBytes bytes;
            widenRowSpans(strip, stripLanes, batch, rows, places, bytes);
            if (bytes.allNarrow) {
                addNarrowRows512(capsule, places.places, rows, bytes);
            } else {
                addRowsOneByOne(capsule, places.places, rows, bytes);
            }
        }
        touched.first = std::min(touched.first, capsule.firstRow);
        touched.last = std::max(touched.last, capsule.lastRow);
    }
    return touched;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

RowsTouched addCapsules(const CoverageStrip& strip, const QPointF* ends, std::size_t count, double radius,
                        RowLanes lanes) {
    return lanes == RowLanes::Bits512 ? addCapsules512(strip, ends, count, radius)
                                      : addCapsules256(strip, ends, count, radius);
}

#else

bool available() {
    return false;
}

bool available512() {
    return false;
}

RowsTouched addCapsules(const CoverageStrip&, const QPointF*, std::size_t, double, RowLanes) {
    return {};
}

#endif

} // namespace tovrin::desktop::curvedistances
