// A long table of window checks runs as several test entries, each with its
// share of the rows, so that ctest spreads the table over the cores instead
// of one process holding a core for minutes. The entry says which share is
// its own in TOVRIN_TEST_ROW_SHARE as "k/n": the rows k, k + n, k + 2n … of
// each shared table, counted from 1. Without it (a test run by hand) every
// row is kept.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace testsupport {

class RowShare {
public:
    RowShare() {
        const QByteArray value = qgetenv("TOVRIN_TEST_ROW_SHARE");
        if (value.isEmpty()) {
            return;
        }
        const QList<QByteArray> parts = value.split('/');
        bool shareRead = false;
        bool countRead = false;
        if (parts.size() == 2) {
            share_ = parts[0].toInt(&shareRead);
            count_ = parts[1].toInt(&countRead);
        }
        // A share the entry got wrong would drop rows or run some twice
        // without a word.
        if (!shareRead || !countRead || count_ < 1 || share_ < 1 || share_ > count_) {
            qFatal("TOVRIN_TEST_ROW_SHARE is \"%s\", not \"k/n\" with 1 <= k <= n", value.constData());
        }
    }

    // Whether the table's next row belongs to this entry.
    [[nodiscard]] bool keepsNext() { return index_++ % count_ == share_ - 1; }

private:
    int share_ = 1;
    int count_ = 1;
    int index_ = 0;
};

} // namespace testsupport
