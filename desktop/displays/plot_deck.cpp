// The plot deck's frames: construction, turning the frame descriptions into
// widgets, following the channel set and the selection, the lists handed to
// the engine, the user's changes inside a frame, the setters and the theme.
#include "desktop/displays/plot_deck.h"

#include "core/translation.h"
#include "desktop/displays/display_settings_button.h"
#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/plot_frame_header_p.h"
#include "desktop/displays/plot_layout_key.h"
#include "desktop/displays/value_label_width_group.h"
#include "desktop/displays/waveform.h"

#include <QJsonDocument>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

namespace tovrin::desktop {

// Keeps two lists in step: frames_, the specs that are edited and saved, and views_, the waveforms
// and channel ids now on screen. rebuild() turns the first into the second, and changes made in a
// waveform or by moving a frame flow back through onFrameControlsChanged and onLayoutEdited. In
// arrangement 2 one combined view stands for all specs, so the lists can differ in length and an
// index into one must be checked against the other. primary_ moves from canvas to canvas, so it
// has to leave the old one before that is deleted.
PlotFrameSpec::PlotFrameSpec() : title(tr("时域波形")) {}

PlotDeck::PlotDeck(Waveform* primary, QWidget* parent, bool replay)
    : QWidget(parent), primary_(primary), displayTypeLabel_(tr("实时值")), replay_(replay) {
    setObjectName(QStringLiteral("plotDeck"));
    frames_.push_back(defaultFrame());
    primary_->setBufferedScrolling(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("plotScrollArea"));
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scrollArea_, 1);

    // Connected once here, because primary_ and this connection survive every rebuild;
    // addFrameWidget connects only the waveforms it creates itself.
    connect(primary_, &Waveform::displayControlsChanged, this, [this] { onFrameControlsChanged(0); });
    rebuild();
}

PlotDeck::~PlotDeck() = default;

PlotFrameSpec PlotDeck::defaultFrame() const {
    return PlotFrameSpec();
}

const ChannelDescriptor* PlotDeck::channelById(const std::string& id, std::size_t* position) const {
    const std::optional<std::size_t> found = channels_.positionOf(id);
    if (!found) {
        return nullptr;
    }
    // Written only on success, so a caller's position keeps its old value for an unknown id. The
    // returned pointer leads into channels_ and must not be kept past the next setPlotChannels.
    if (position != nullptr) {
        *position = *found;
    }
    return &channels_[*found];
}

std::vector<std::string> PlotDeck::frameChannelIds(const PlotFrameSpec& frame) const {
    if (!frame.followSelection) {
        return frame.channels;
    }
    // Without a selection a following frame has no channels at all, rather than one empty id.
    if (selectedChannelId_.empty()) {
        return {};
    }
    return {selectedChannelId_};
}

std::vector<std::string> PlotDeck::plotChannelIds() const {
    // The set drops duplicates and sorts: frames with {b, a} and {a} give {a, b}. feedPlotFrames
    // runs a binary search on the result, so the order must stay.
    std::set<std::string> ids;
    for (const PlotFrameSpec& frame : frames_) {
        // frameChannelIds returns a copy, so moving the strings out leaves the spec intact.
        for (std::string& id : frameChannelIds(frame)) {
            ids.insert(std::move(id));
        }
    }
    return {ids.begin(), ids.end()};
}

std::vector<PlotWindowRequest> PlotDeck::plotWindows() const {
    std::vector<PlotWindowRequest> windows;
    windows.reserve(views_.size());
    for (const PlotFrameView& view : views_) {
        // A window of 0 asks for the whole acquisition, which is what an automatic time axis
        // shows.
        windows.push_back(
            {view.channelIds, view.waveform->autoTimeAxis() ? 0.0 : view.waveform->displaySeconds()});
    }
    return windows;
}

std::vector<WaveformBinding> PlotDeck::frameWaveforms() const {
    std::vector<WaveformBinding> bindings;
    bindings.reserve(views_.size());
    for (const PlotFrameView& view : views_) {
        bindings.push_back({view.waveform, view.channelIds});
    }
    return bindings;
}

// The old canvas may hold the very button whose click led here (edit button →
// editor → setLayout), so it is cut off and deleted later instead of now.
void PlotDeck::retireCanvas() {
    // primary_ leaves the canvas first: it is then neither deleted with it nor found by
    // findChildren below, so its connections to the deck stay.
    primary_->setParent(this);
    primary_->hide();
    if (canvas_ == nullptr) {
        return;
    }
    // Cleared before the teardown, so that the null checks elsewhere in the deck already hold
    // while the old canvas is taken apart.
    PlotCanvas* old = std::exchange(canvas_, nullptr);
    // takeWidget hands ownership back. Otherwise the setWidget call in rebuild would delete the
    // old canvas at once, possibly under the button that is still handling its click.
    scrollArea_->takeWidget();
    old->onLayoutEdited = nullptr;
    // Cuts both directions: old waveforms and headers can no longer reach the deck with indexes of
    // former frames, and signals of primary_ no longer reach the old header.
    for (QObject* object : old->findChildren<QObject*>()) {
        QObject::disconnect(object, nullptr, this, nullptr);
        QObject::disconnect(primary_, nullptr, object, nullptr);
        if (auto* frame = qobject_cast<PlotCanvasFrame*>(object)) {
            frame->onPressed = nullptr;
        }
    }
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

void PlotDeck::rebuild() {
    // Makes onFrameControlsChanged ignore the signals the setters may raise, so half-applied
    // waveform settings are not written back into frames_.
    rebuilding_ = true;
    retireCanvas();
    views_.clear();

    const std::size_t n = frames_.size();
    for (std::size_t i = 0; i < n; ++i) {
        PlotFrameSpec& frame = frames_[i];
        // Unplaced frames are stacked by index, and the result stays in frames_. With four frames,
        // the third gets y = 0.5 and height 0.25 - 0.01 = 0.24, which leaves a small gap; a lone
        // frame fills the full height.
        if (frame.width <= 0.0 || frame.height <= 0.0) {
            frame.x = 0.0;
            frame.y = double(i) / double(n);
            frame.width = 1.0;
            frame.height = n > 1 ? 1.0 / double(n) - 0.01 : 1.0 / double(n);
        }
    }

    // A copy, so that the combined frame never enters frames_ and the separate frames are still
    // there when the overlay ends.
    std::vector<PlotFrameSpec> working = frames_;
    if (arrangement_ == 2 && !working.empty()) {
        // The combined frame takes its axis settings from the first spec, but its place from the
        // overlay fields, so moving it leaves the free layout alone.
        PlotFrameSpec combined = frames_.front();
        combined.title = tr("同框叠加");
        combined.x = overlayX_;
        combined.y = overlayY_;
        combined.width = overlayWidth_;
        combined.height = overlayHeight_;
        combined.channels = plotChannelIds();
        // channels already holds the resolved union; with the flag set, frameChannelIds would
        // return just the selected channel.
        combined.followSelection = false;
        working.assign(1, std::move(combined));
    }

    const bool single = working.size() == 1;
    singleFrame_ = single;
    setMinimumHeight(single ? singleFrameMinimum_ : 0);
    // All waveforms of this build share one new group; those of the retired canvas were given the
    // former one.
    valueLabelGroup_ = std::make_shared<ValueLabelWidthGroup>();
    canvas_ = new PlotCanvas(single);
    for (std::size_t i = 0; i < working.size(); ++i) {
        addFrameWidget(working[i], i, working.size(), single);
    }
    canvas_->onLayoutEdited = [this] { onLayoutEdited(); };
    scrollArea_->setWidget(canvas_);

    rebuilding_ = false;
    // Fresh views have no curves, so a frozen deck must feed them again from its stored snapshots.
    // This needs views_ to be complete.
    if (frozen_) {
        applyFrozenSpans();
    }
    scheduleHeaderAlignment();
}

void PlotDeck::addFrameWidget(const PlotFrameSpec& frame, std::size_t index, std::size_t count, bool single) {
    // rebuild has already given each entry of frames_ a size, so the fallback serves only a
    // combined frame whose overlay width or height is not positive.
    const bool placed = frame.width > 0.0 && frame.height > 0.0;
    PlotCanvasFrame* widget =
        placed ? canvas_->addFrame(frame.x, frame.y, frame.width, frame.height)
               : canvas_->addFrame(0.0, double(index) / double(count), 1.0, 1.0 / double(count));
    widget->setObjectName(QStringLiteral("plotFrame_%1").arg(index));
    widget->onPressed = [this, index] { onFramePressed(index); };

    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(2);

    // The new waveforms belong to their frame widget and go with the canvas.
    Waveform* waveform = index == 0 ? primary_ : new Waveform(widget);
    // primary_ passes here on every rebuild with its earlier connection still in place. Without
    // UniqueConnection, one activation would be reported once per rebuild. Qt cannot apply that
    // flag to lambdas, so the lambda connections need another guard against doubling.
    connect(waveform, &Waveform::channelActivated, this, &PlotDeck::channelActivated, Qt::UniqueConnection);
    waveform->setPlotBackground(background_);

    auto* header = new PlotFrameHeader(widget, waveform, int(index), frame.title, replay_, single);
    layout->addWidget(header, 0);
    connect(header->editButton(), &QAbstractButton::clicked, this,
            [this, index] { emit editRequested(int(index)); });
    connect(waveform, &Waveform::headerChanged, header, &PlotFrameHeader::refresh);
    connect(waveform, &Waveform::replaySelectionChanged, header, &PlotFrameHeader::refresh);
    connect(header, &PlotFrameHeader::naturalHeightChanged, this, &PlotDeck::scheduleHeaderAlignment);
    waveform->setValueLabelGroup(valueLabelGroup_);

    if (index > 0) {
        waveform->setObjectName(
            (replay_ ? QStringLiteral("replayWaveform_%1") : QStringLiteral("liveWaveform_%1")).arg(index));
        waveform->setBufferedScrolling(primary_->bufferedScrolling());
        connect(waveform, &Waveform::displayControlsChanged, this,
                [this, index] { onFrameControlsChanged(index); });
    }

    waveform->setDisplaySeconds(frame.displaySeconds);
    waveform->setAutoTimeAxis(frame.autoX);
    waveform->setAutoY(frame.autoY);
    if (!frame.autoY) {
        waveform->setYRange(frame.low, frame.high);
    }
    waveform->setDisplayTypeLabel(displayTypeLabel_);
    waveform->setWaitingMessage(waitingMessage_);

    layout->addWidget(waveform, 1);
    waveform->show();
    widget->setLocked(layoutLocked_);
    // kFrozenSpanCount is one past the last span and means that no frozen snapshot has been fed
    // yet, so the next applyFrozenSpans cannot skip this view.
    views_.push_back({waveform, frameChannelIds(frame), kFrozenSpanCount});
}

void PlotDeck::setPlotChannels(std::vector<ChannelDescriptor> channels, std::string selectedChannelId) {
    deviceCalculatedIds_.clear();
    std::vector<ChannelDescriptor> plottable;
    plottable.reserve(channels.size());
    for (ChannelDescriptor& channel : channels) {
        // These channels stay out of channels_, so every lookup fails and they drop out of the
        // frames below. Their ids are remembered so that setSelectedChannel can refuse them.
        if (channel.deviceCalculated) {
            deviceCalculatedIds_.insert(channel.id);
        } else {
            plottable.push_back(std::move(channel));
        }
    }
    channels_ = std::move(plottable);

    if (isDeviceCalculated(selectedChannelId)) {
        selectedChannelId = channels_.empty() ? std::string() : channels_.front().id;
    }
    selectedChannelId_ = std::move(selectedChannelId);

    const QString key = plotLayoutSettingsKey(channels_);
    // A different key means a different channel set, so layout, colours and background are reset
    // before loading; nothing of the former set remains if there is no saved layout. With the same
    // key, the current layout is kept.
    if (key != settingsKey_) {
        settingsKey_ = key;
        customLayout_ = false;
        curveColors_.clear();
        background_ = Qt::white;
        PlotFrameSpec frame = defaultFrame();
        frame.channels = {selectedChannelId_};
        frames_.assign(1, std::move(frame));
        arrangement_ = 0;
        if (!replay_) {
            const QSettings settings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
            // A missing or malformed value parses to an empty object, which leaves the defaults in
            // force.
            const QJsonObject saved =
                QJsonDocument::fromJson(settings.value(settingsKey_).toByteArray()).object();
            if (!saved.isEmpty()) {
                plotLayoutFromJson(saved);
            }
        }
    }

    for (PlotFrameSpec& frame : frames_) {
        // A kept or loaded layout may name channels that are gone. A frame left empty falls back
        // to the selection, which is not looked up itself: for an id not in channels_, buildCurve
        // gives no curve.
        std::erase_if(frame.channels, [this](const std::string& id) { return channelById(id) == nullptr; });
        if (!frame.followSelection && frame.channels.empty()) {
            frame.channels = {selectedChannelId_};
        }
    }

    std::set<std::string> distinct;
    bool following = false;
    for (const PlotFrameSpec& frame : frames_) {
        distinct.insert(frame.channels.begin(), frame.channels.end());
        following = following || frame.followSelection;
    }
    // Following frames all show the same channel and count as one together, even if another frame
    // already draws it. Sixteen distinct ids plus a follower make 17, over the limit of 16, and
    // the default frame replaces the layout.
    const std::size_t count = distinct.size() + (following ? 1 : 0);
    if (count > kMaximumChannels) {
        PlotFrameSpec frame = defaultFrame();
        frame.channels = {selectedChannelId_};
        frames_.assign(1, std::move(frame));
        customLayout_ = false;
        arrangement_ = 0;
    } else if (!customLayout_ && !frames_.empty()) {
        // Until the user has a layout of their own, frame 0 tracks the selection.
        frames_.front().channels = {selectedChannelId_};
    }

    // Rebuilt before the signal, so that listeners calling plotWindows or frameWaveforms get the
    // new views.
    rebuild();
    emit configurationChanged();
}

void PlotDeck::setSingleFrameMinimum(int height) {
    // 150 becomes 180, 190 stays and 260 becomes 200. The value is kept while several frames are
    // shown, and rebuild applies it once there is a single one.
    singleFrameMinimum_ = std::clamp(height, kSmallestHeight, kReadableHeight);
    setMinimumHeight(singleFrame_ ? singleFrameMinimum_ : 0);
}

void PlotDeck::setSelectedChannel(const std::string& channelId) {
    if (isDeviceCalculated(channelId) || channelId == selectedChannelId_) {
        return;
    }
    selectedChannelId_ = channelId;
    if (!customLayout_ && !frames_.empty()) {
        frames_.front().channels = {channelId};
    }
    // The views are changed in place, without a rebuild. In a custom layout where no frame follows
    // the selection nothing differs, and neither a refeed nor a signal is needed.
    bool changed = false;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        std::vector<std::string> ids;
        if (arrangement_ == 2) {
            ids = plotChannelIds();
        } else if (i < frames_.size()) {
            ids = frameChannelIds(frames_[i]);
        }
        if (ids != views_[i].channelIds) {
            views_[i].channelIds = std::move(ids);
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    for (PlotFrameView& view : views_) {
        // The span is the same but the channels are not; without this reset applyFrozenSpans would
        // skip the frames and leave the old curves.
        view.frozenSpanIndex = kFrozenSpanCount;
    }
    if (frozen_) {
        applyFrozenSpans();
    }
    emit configurationChanged();
}

void PlotDeck::onFrameControlsChanged(std::size_t index) {
    if (rebuilding_ || index >= views_.size() || index >= frames_.size()) {
        return;
    }
    Waveform* waveform = views_[index].waveform;
    if (index == 0) {
        // Buffered scrolling is one setting for all frames, owned by frame 0.
        rebuilding_ = true;
        // The raised flag makes any displayControlsChanged from these frames return at the top
        // instead of re-entering.
        for (std::size_t i = 1; i < views_.size(); ++i) {
            views_[i].waveform->setBufferedScrolling(primary_->bufferedScrolling());
        }
        rebuilding_ = false;
    }
    // In the overlay this is the first spec, from which rebuild copies the combined frame's
    // settings, so they survive the next rebuild.
    PlotFrameSpec& frame = frames_[index];
    frame.autoY = waveform->autoY();
    std::tie(frame.low, frame.high) = waveform->yRange();
    // Compared before the spec is overwritten. Only the time settings change which windows are
    // needed; a new y range calls for no new data.
    const bool timeChanged =
        waveform->displaySeconds() != frame.displaySeconds || waveform->autoTimeAxis() != frame.autoX;
    frame.displaySeconds = waveform->displaySeconds();
    frame.autoX = waveform->autoTimeAxis();
    if (customLayout_) {
        savePlotLayout();
    }
    if (timeChanged) {
        if (frozen_) {
            applyFrozenSpans();
        }
        emit plotRangesChanged();
    }
}

void PlotDeck::onFramePressed(std::size_t index) {
    if (index < views_.size() && !views_[index].channelIds.empty()) {
        emit channelActivated(QString::fromStdString(views_[index].channelIds.front()));
    }
}

void PlotDeck::onLayoutEdited() {
    const std::vector<QRectF> rects = canvas_->frameRects();
    // The overlay rectangle is kept apart from the frames' own places. Otherwise rectangles are
    // matched to frames_ by position, so both must stay in the same order.
    if (arrangement_ == 2) {
        if (!rects.empty()) {
            overlayX_ = rects.front().x();
            overlayY_ = rects.front().y();
            overlayWidth_ = rects.front().width();
            overlayHeight_ = rects.front().height();
        }
    } else {
        for (std::size_t i = 0; i < rects.size() && i < frames_.size(); ++i) {
            frames_[i].x = rects[i].x();
            frames_[i].y = rects[i].y();
            frames_[i].width = rects[i].width();
            frames_[i].height = rects[i].height();
        }
    }
    // From here on the selection no longer replaces the channels of frame 0, and later control
    // changes are saved too.
    customLayout_ = true;
    savePlotLayout();
    scheduleHeaderAlignment();
    emit configurationChanged();
}

void PlotDeck::setWaitingMessage(const QString& text) {
    if (text == waitingMessage_) {
        return;
    }
    waitingMessage_ = text;
    primary_->setWaitingMessage(text);
    for (const PlotFrameView& view : views_) {
        if (view.waveform != primary_) {
            view.waveform->setWaitingMessage(text);
        }
    }
}

void PlotDeck::setDisplayTypeLabel(const QString& text) {
    // Stored as well, because addFrameWidget gives it to the waveforms of later rebuilds.
    displayTypeLabel_ = text;
    for (const PlotFrameView& view : views_) {
        view.waveform->setDisplayTypeLabel(text);
    }
}

void PlotDeck::setLayoutLocked(bool locked) {
    layoutLocked_ = locked;
    if (canvas_ != nullptr) {
        for (PlotCanvasFrame* frame : canvas_->findChildren<PlotCanvasFrame*>()) {
            frame->setLocked(locked);
        }
    }
}

void PlotDeck::applyTheme() {
    primary_->applyTheme();
    for (const PlotFrameView& view : views_) {
        if (view.waveform != primary_) {
            view.waveform->applyTheme();
        }
    }
    if (canvas_ != nullptr) {
        for (PlotFrameHeader* header : canvas_->findChildren<PlotFrameHeader*>()) {
            header->applyTheme();
        }
        for (QWidget* widget : canvas_->findChildren<QWidget*>()) {
            widget->update();
        }
        canvas_->update();
    }
    update();
}

} // namespace tovrin::desktop
