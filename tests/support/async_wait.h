#pragma once

// Waiting in a test for work that another thread, process or the event loop
// finishes: the check is polled until it holds. The limit only ends a hung
// test; it measures nothing, so it is far above what any run needs even on a
// loaded two-core machine under the sanitizers.

#include <QtTest>

namespace tovrin::test {
inline constexpr int kAsyncLimitMs = 120000;
} // namespace tovrin::test

#define TOVRIN_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ::tovrin::test::kAsyncLimitMs)
#define TOVRIN_TRY_COMPARE(actual, expected) \
    QTRY_COMPARE_WITH_TIMEOUT(actual, expected, ::tovrin::test::kAsyncLimitMs)
