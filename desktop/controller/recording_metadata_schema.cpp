/*
 * Keeps input kinds, their names and their first schema versions in one table, which the lookups
 * in both directions search, so that writer and reader cannot disagree.
 */
#include "desktop/controller/recording_metadata_schema.h"

#include <array>

namespace tovrin::desktop {
namespace {

struct InputKindRow {
    InputKind kind;
    QStringView name;
    int firstVersion;
};

// A new kind needs a row here, otherwise its name comes out empty and cannot be read back.
constexpr std::array kInputKinds{
    InputKindRow{InputKind::bridge, u"bridge", kFirstRecordingMetadataVersion},
    InputKindRow{InputKind::iepe, u"iepe", kFirstRecordingMetadataVersion},
    InputKindRow{InputKind::voltage, u"voltage", 4},
    InputKindRow{InputKind::engineering, u"engineering", 5},
};

const InputKindRow* rowOf(InputKind kind) {
    for (const InputKindRow& row : kInputKinds) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

QStringView inputKindName(InputKind kind) {
    const InputKindRow* row = rowOf(kind);
    return row ? row->name : QStringView();
}

std::optional<InputKind> inputKindFromName(QStringView name, int version) {
    for (const InputKindRow& row : kInputKinds) {
        if (row.name == name) {
            // A known name in too old a document gives none: "engineering" needs version 5, so
            // version 4 rejects it.
            return version >= row.firstVersion ? std::optional(row.kind) : std::nullopt;
        }
    }
    return std::nullopt;
}

int firstMetadataVersionOf(InputKind kind) {
    const InputKindRow* row = rowOf(kind);
    return row ? row->firstVersion : kFirstRecordingMetadataVersion;
}

} // namespace tovrin::desktop
