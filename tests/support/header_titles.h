#pragma once

// Whether a table header's titles fit their sections: the style measures a
// title with the font and padding the window's sheet gives the sections.

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStringList>

namespace testsupport {

// The titles of the shown sections narrower than their title needs, each
// with its width and the width it needs.
inline QStringList cutHeaderTitles(const QHeaderView& header) {
    QStringList cut;
    for (int logical = 0; logical < header.count(); ++logical) {
        if (header.isSectionHidden(logical)) {
            continue;
        }
        const int needed = header.sectionSizeHint(logical);
        if (header.sectionSize(logical) < needed) {
            cut.append(QStringLiteral("%1: %2 < %3")
                           .arg(header.model()->headerData(logical, header.orientation()).toString())
                           .arg(header.sectionSize(logical))
                           .arg(needed));
        }
    }
    return cut;
}

} // namespace testsupport
