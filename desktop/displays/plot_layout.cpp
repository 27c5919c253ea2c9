// The plot deck's layout: the JSON form stored per channel set and in every
// recording, its validation, setLayout (the one way a complete layout enters
// the deck) and the saved layouts.
#include "core/runtime_text.h"
#include "desktop/displays/plot_deck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <cmath>
#include <set>

namespace tovrin::desktop {

namespace {

// A rectangle may reach past the canvas by a millionth; the sum of two
// decimal fractions lands a rounding step either side of the limit, so the
// comparison allows that step too.
constexpr double kRectangleSlack = 1.000001 + 1e-12;
// The least width and height, as a fraction of the canvas, that validRectangle lets a frame or the
// overlay have.
constexpr double kSmallestFraction = 0.01;

// A title of nothing but spaces is refused, yet the length is counted untrimmed, in UTF-16 units.
bool validTitle(const QString& title) {
    return !title.trimmed().isEmpty() && title.size() <= kMaximumPlotTitleLength;
}

// Takes fractions of the canvas. plotLayoutFromJson reads a missing key as -1, so an incomplete
// rectangle fails here as well.
bool validRectangle(double x, double y, double width, double height) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) &&
           x >= 0.0 && y >= 0.0 && width >= kSmallestFraction && height >= kSmallestFraction &&
           x + width <= kRectangleSlack && y + height <= kRectangleSlack;
}

// Distinct channel ids over the frames, one more when any follows the
// selection (that channel may be any).
std::size_t curveCount(const std::vector<PlotFrameSpec>& frames) {
    // A set, so a channel shown in two frames counts once: frames {a, b} and {b, c} plus two
    // following frames give 3 + 1 = 4.
    std::set<std::string> ids;
    bool following = false;
    for (const PlotFrameSpec& frame : frames) {
        ids.insert(frame.channels.begin(), frame.channels.end());
        following = following || frame.followSelection;
    }
    return ids.size() + (following ? 1 : 0);
}

// A colour the user chose, when it is valid and opaque.
std::optional<QColor> opaqueColour(const QJsonValue& value) {
    // A translucent colour such as "#80ff0000" parses, but its alpha of 128 has it refused.
    const QColor colour = QColor::fromString(value.toString());
    if (!colour.isValid() || colour.alpha() != 255) {
        return std::nullopt;
    }
    return colour;
}

} // namespace

// With resolveFollowSelection set, a following frame is written with the channels frameChannelIds
// gives for it, so the result no longer depends on a selection. savePlotLayout passes false to
// keep the frame following.
QJsonObject PlotDeck::plotLayoutToJson(bool resolveFollowSelection) const {
    QJsonArray frames;
    for (const PlotFrameSpec& spec : frames_) {
        const std::vector<std::string> channels =
            resolveFollowSelection ? frameChannelIds(spec) : spec.channels;
        // Channels and the flag exclude each other: plotLayoutFromJson refuses a following frame
        // that lists channels, so a resolved frame must go out without it.
        const bool following = spec.followSelection && !resolveFollowSelection;
        QJsonArray ids;
        for (const std::string& id : channels) {
            ids.append(QString::fromStdString(id));
        }
        QJsonObject frame{{"title", spec.title}, {"channels", ids},     {"autoY", spec.autoY},
                          {"low", spec.low},     {"high", spec.high},   {"x", spec.x},
                          {"y", spec.y},         {"width", spec.width}, {"height", spec.height}};
        // Both keys are left out when they hold the values plotLayoutFromJson fills in for missing
        // ones, 10 seconds and false. If either differs, both are written.
        if (spec.displaySeconds != 10.0 || spec.autoX) {
            frame.insert("displaySeconds", spec.displaySeconds);
            frame.insert("autoX", spec.autoX);
        }
        if (following) {
            frame.insert("followSelection", true);
        }
        frames.append(frame);
    }
    QJsonObject json{{"version", 2},
                     {"layout", "free"},
                     {"frames", frames},
                     {"arrangement", arrangement_},
                     {"overlay", QJsonObject{{"x", overlayX_},
                                             {"y", overlayY_},
                                             {"width", overlayWidth_},
                                             {"height", overlayHeight_}}}};
    // The whole appearance object is left out while no curve has its own colour and the background
    // is white.
    if (!curveColors_.empty() || background_ != QColor(Qt::white)) {
        QJsonObject curves;
        for (const auto& [id, colour] : curveColors_) {
            curves.insert(QString::fromStdString(id), colour.name());
        }
        json.insert("appearance", QJsonObject{{"curves", curves}, {"background", background_.name()}});
    }
    return json;
}

// Reads and checks everything into local values first. Each refusal comes before the first member
// is written, so a false return leaves the deck as it was.
bool PlotDeck::plotLayoutFromJson(const QJsonObject& json) {
    const QJsonArray entries = json.value("frames").toArray();
    // A missing arrangement becomes -1 and is refused below, while a missing version counts as 1.
    const int arrangement = json.value("arrangement").toInt(-1);
    const int version = json.value("version").toInt(1);
    if ((version != 1 && version != 2) || entries.isEmpty() || std::size_t(entries.size()) > kMaximumFrames ||
        arrangement < 0 || arrangement > 2) {
        return false;
    }

    std::vector<PlotFrameSpec> accepted;
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        PlotFrameSpec frame;
        frame.title = object.value("title").toString();
        frame.autoY = object.value("autoY").toBool(true);
        frame.low = object.value("low").toDouble(-1.0);
        frame.high = object.value("high").toDouble(1.0);
        frame.followSelection = object.value("followSelection").toBool(false);
        frame.displaySeconds = object.value("displaySeconds").toDouble(10.0);
        frame.autoX = object.value("autoX").toBool(false);
        if (!validTitle(frame.title) || !std::isfinite(frame.low) || !std::isfinite(frame.high) ||
            frame.low >= frame.high || !std::isfinite(frame.displaySeconds) || frame.displaySeconds < 0.1 ||
            frame.displaySeconds > 60.0) {
            return false;
        }
        // Only version 2 has its rectangles read. In version 1 they stay as PlotFrameSpec sets
        // them, and setLayout places each frame that has no positive size.
        if (version == 2) {
            frame.x = object.value("x").toDouble(-1.0);
            frame.y = object.value("y").toDouble(-1.0);
            frame.width = object.value("width").toDouble(-1.0);
            frame.height = object.value("height").toDouble(-1.0);
            if (!validRectangle(frame.x, frame.y, frame.width, frame.height)) {
                return false;
            }
        }
        bool dropped = false;
        for (const QJsonValue& value : object.value("channels").toArray()) {
            std::string id = value.toString().toStdString();
            // A device-calculated id is skipped and the rest of the frame kept, but an id that
            // channelById does not find refuses the whole layout.
            if (isDeviceCalculated(id)) {
                dropped = true;
            } else if (channelById(id) != nullptr) {
                frame.channels.push_back(std::move(id));
            } else {
                return false;
            }
        }
        if (dropped && frame.channels.empty() && !frame.followSelection) {
            continue; // it showed only channels that are never plotted
        }
        if (frame.followSelection) {
            // A replay deck takes no following frames, and elsewhere a following frame must not
            // list channels of its own.
            if (replay_ || !frame.channels.empty()) {
                return false;
            }
        } else if (frame.channels.empty() || frame.channels.size() > kMaximumChannels) {
            return false;
        }
        accepted.push_back(std::move(frame));
    }
    // Skipped frames can leave nothing to show, hence the second check for emptiness. A lone frame
    // outside arrangement 2 is split by setLayout into one frame per channel, at most 8. setLayout
    // returns nothing, so a larger one has to be caught here for the caller to learn of it.
    if (accepted.empty() || curveCount(accepted) > kMaximumChannels ||
        (arrangement != 2 && accepted.size() == 1 && accepted.front().channels.size() > 8)) {
        return false;
    }

    // Without an overlay object the overlay fills the canvas. One that is present must be
    // complete, as a missing key becomes -1 and fails.
    double overlay[4] = {0.0, 0.0, 1.0, 1.0};
    if (json.contains("overlay")) {
        const QJsonObject object = json.value("overlay").toObject();
        const char* const keys[4] = {"x", "y", "width", "height"};
        for (int i = 0; i < 4; ++i) {
            overlay[i] = object.value(keys[i]).toDouble(-1.0);
        }
        if (!validRectangle(overlay[0], overlay[1], overlay[2], overlay[3])) {
            return false;
        }
    }

    PlotAppearance appearance;
    const QJsonObject appearanceJson = json.value("appearance").toObject();
    // Colours are lenient, unlike the frames: an unusable one is passed over and the layout is
    // still accepted.
    if (const std::optional<QColor> background = opaqueColour(appearanceJson.value("background"))) {
        appearance.background = *background;
    }
    const QJsonObject curves = appearanceJson.value("curves").toObject();
    for (auto it = curves.begin(); it != curves.end(); ++it) {
        if (const std::optional<QColor> colour = opaqueColour(it.value())) {
            appearance.curveColors[it.key().toStdString()] = *colour;
        }
    }

    // The overlay must be in place before setLayout, which rebuilds the deck and saves it through
    // plotLayoutToJson. Set afterwards, the old rectangle would be saved.
    overlayX_ = overlay[0];
    overlayY_ = overlay[1];
    overlayWidth_ = overlay[2];
    overlayHeight_ = overlay[3];
    setLayout(std::move(accepted), arrangement, std::move(appearance));
    return true;
}

// Works on its own copy of the frames: split a lone one, check, place, and only then store. An
// invalid layout returns without a word and changes nothing. Without an appearance the present
// colours stay.
void PlotDeck::setLayout(std::vector<PlotFrameSpec> frames, int arrangement,
                         std::optional<PlotAppearance> appearance) {
    if (frames.empty() || frames.size() > kMaximumFrames || arrangement < 0 || arrangement > 2) {
        return;
    }
    if (arrangement != 2 && frames.size() == 1) {
        // A copy, because frames is cleared below while the new frames are still being made from
        // this one.
        const PlotFrameSpec lone = frames.front();
        if (lone.channels.size() > 8) {
            return;
        }
        if (lone.channels.size() >= 2) {
            // One free frame of several channels reads better as one frame
            // per channel.
            frames.clear();
            for (const std::string& id : lone.channels) {
                PlotFrameSpec frame = lone;
                frame.channels = {id};
                // A zero size marks the frame for the placement loop below; otherwise all the new
                // frames would lie on the same rectangle.
                frame.x = frame.y = frame.width = frame.height = 0.0;
                if (const ChannelDescriptor* channel = channelById(id)) {
                    frame.title = translateCoreLabel(channel->name).left(kMaximumPlotTitleLength);
                }
                frames.push_back(std::move(frame));
            }
        }
    }
    // Runs after the split, so the titles taken from channel names are checked too.
    for (const PlotFrameSpec& frame : frames) {
        if (!validTitle(frame.title) || (frame.followSelection && (replay_ || !frame.channels.empty())) ||
            (!frame.followSelection && frame.channels.empty()) || !std::isfinite(frame.low) ||
            !std::isfinite(frame.high) || frame.high <= frame.low) {
            return;
        }
        for (const std::string& id : frame.channels) {
            if (channelById(id) == nullptr) {
                return;
            }
        }
    }
    if (curveCount(frames) > kMaximumChannels) {
        return;
    }

    const std::size_t n = frames.size();
    for (std::size_t i = 0; i < n; ++i) {
        PlotFrameSpec& frame = frames[i];
        // A frame that already has a size keeps its rectangle; the others are placed by their
        // index among all the frames, not just among the unplaced.
        if (frame.width > 0.0 && frame.height > 0.0) {
            continue;
        }
        if (arrangement == 1) {
            // Two columns, rounded up to whole rows. With n = 5 there are 3 rows, and frame 3 gets
            // x = 0.505, y = 1/3 and height 1/3 - 0.01. The columns are 0.495 wide, which leaves a
            // gap of 0.01 and ends at 1.0.
            const std::size_t rows = (n + 1) / 2;
            frame.x = 0.505 * double(i % 2);
            frame.y = double(i / 2) / double(rows);
            frame.width = 0.495;
            frame.height = n >= 3 ? 1.0 / double(rows) - 0.01 : 1.0 / double(rows);
        } else {
            frame.x = 0.0;
            // One column of equal shares: with n = 4 the frames start at 0, 0.25, 0.5 and 0.75 and
            // are 0.24 high.
            frame.y = double(i) / double(n);
            frame.width = 1.0;
            frame.height = n >= 2 ? 1.0 / double(n) - 0.01 : 1.0 / double(n);
        }
    }

    frames_ = std::move(frames);
    if (appearance) {
        curveColors_ = std::move(appearance->curveColors);
        background_ = appearance->background;
    }
    // Arrangement 1 only chooses how unplaced frames are laid out. The rectangles now carry the
    // result, so it is stored as 0.
    arrangement_ = arrangement == 2 ? 2 : 0;
    customLayout_ = true;
    rebuild();
    // Saving reads the members set above, and it comes before the signal, so the settings are
    // written by the time listeners run.
    savePlotLayout();
    emit configurationChanged();
}

// A replay deck never overwrites the saved layout, and a deck without a settings key has nowhere
// to save.
void PlotDeck::savePlotLayout() const {
    if (replay_ || settingsKey_.isEmpty()) {
        return;
    }
    QSettings settings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
    settings.setValue(settingsKey_, QJsonDocument(plotLayoutToJson(false)).toJson(QJsonDocument::Compact));
}

} // namespace tovrin::desktop
