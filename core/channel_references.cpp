// Which channel a name in a calculated channel's formula refers to.
#include "core/channel_references.h"

#include "core/ascii_case.h"

#include <stdexcept>

namespace tovrin {

namespace {

// Spelled as UTF-8 bytes: the dot takes two bytes and the spaced form four, and the scans below
// advance by these sizes.
constexpr std::string_view kMiddleDot = "\xC2\xB7";       // ·
constexpr std::string_view kSpacedMiddleDot = " \xC2\xB7 "; // " · "

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// True for an empty text, so the caller has to make sure that there is something to test.
bool allDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A part of an instrument's device name that only names the serial port it
// is connected through: COM3 on Windows, /dev/cu.* on macOS, /dev/ttyACM*,
// /dev/ttyUSB* and /dev/serial/by-id/* on Linux.
bool isPortPart(std::string_view part) {
    // Lowering the part first lets the lower-case prefixes below match any case, as "/dev/ttyACM0"
    // does. The view points into this string, which must outlive it.
    const std::string lower = lowerAscii(part);
    const std::string_view view(lower);
    // The size test keeps a part that is just "com" from counting as a port.
    if (view.size() > 3 && view.starts_with("com") && allDigits(view.substr(3))) {
        return true;
    }
    for (const std::string_view prefix : {"/dev/cu.", "/dev/ttyacm", "/dev/ttyusb", "/dev/serial/by-id/"}) {
        if (view.size() >= prefix.size() && view.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// A bound id that is not in the table is reported as pending without consulting the definition
// list.
ReferenceResolution foundOrPending(const ChannelTable& channels, const std::string& id) {
    if (channels.contains(id)) {
        return {id, true, false};
    }
    return {{}, false, true};
}

std::string deviceChannelKey(std::string_view deviceName, std::string_view channelName) {
    std::string key(deviceName);
    key += kSpacedMiddleDot;
    key += channelName;
    return normalizeChannelReference(key);
}

} // namespace

std::string normalizeChannelReference(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(kSpacedMiddleDot)) {
            result += kMiddleDot;
            i += kSpacedMiddleDot.size();
        } else if (rest.starts_with(kMiddleDot)) {
            // Handles a dot that lacks a space on one side or both. Spaces already copied are
            // taken back and those that follow are skipped, so "A  ·B" and "A·  B" both become
            // "A·B".
            while (!result.empty() && result.back() == ' ') {
                result.pop_back();
            }
            result += kMiddleDot;
            i += kMiddleDot.size();
            while (i < text.size() && text[i] == ' ') {
                ++i;
            }
        } else {
            result += text[i];
            ++i;
        }
    }
    std::size_t first = 0;
    std::size_t last = result.size();
    while (first < last && isWhiteSpace(result[first])) {
        ++first;
    }
    while (last > first && isWhiteSpace(result[last - 1])) {
        --last;
    }
    return result.substr(first, last - first);
}

// Splits the name at each spaced dot and joins the parts that are not ports, so "Amp · COM3"
// becomes "Amp". The flag any places separators only between kept parts and tells a name made only
// of ports, which is returned whole, from an empty result.
std::string deviceNameWithoutPort(std::string_view name) {
    std::string result;
    bool any = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t separator = name.find(kSpacedMiddleDot, start);
        const std::string_view part =
            name.substr(start, separator == std::string_view::npos ? std::string_view::npos : separator - start);
        if (!isPortPart(part)) {
            if (any) {
                result += kSpacedMiddleDot;
            }
            result += part;
            any = true;
        }
        if (separator == std::string_view::npos) {
            break;
        }
        start = separator + kSpacedMiddleDot.size();
    }
    return any ? result : std::string(name);
}

std::string shortDeviceName(const ChannelDescriptor& channel) {
    return channel.simulated ? channel.deviceName : deviceNameWithoutPort(channel.deviceName);
}

bool refersToPendingDefinition(const std::vector<MathChannelDefinition>* definitions, const std::vector<bool>* built,
                               std::string_view text, PendingMatch mode) {
    if (definitions == nullptr) {
        return false;
    }
    const std::string lowerText = lowerAscii(text);
    for (std::size_t i = 0; i < definitions->size(); ++i) {
        // A definition beyond the end of built counts as not built yet.
        if (built != nullptr && i < built->size() && (*built)[i]) {
            continue;
        }
        const MathChannelDefinition& definition = (*definitions)[i];
        if (definition.id == text) {
            return true;
        }
        if (mode == PendingMatch::loose && (definition.name == text || lowerAscii(definition.name) == lowerText)) {
            return true;
        }
    }
    return false;
}

// The steps run from the most specific meaning to the least, and the first that applies decides.
// Reordering them can change which channel an existing formula reads.
ReferenceResolution resolveChannelReference(std::string_view reference, bool bracketed,
                                            const MathChannelDefinition& definition,
                                            const ChannelTable& channels,
                                            const std::vector<MathChannelDefinition>* definitions,
                                            const std::vector<bool>* built) {
    const std::string lower = lowerAscii(reference);
    const std::string norm = normalizeChannelReference(reference);

    // 1. Symbols bound in the definition, also in brackets.
    for (const MathChannelInput& input : definition.inputs) {
        // A matching symbol ends the search even when its channel is absent, so the reference
        // never slips through to another channel that happens to have the same name.
        if (input.symbol == reference || lowerAscii(input.symbol) == lower ||
            normalizeChannelReference(input.symbol) == norm) {
            return foundOrPending(channels, input.channelId);
        }
    }

    // 2. A bare x or y means the definition's own inputs.
    if (!bracketed) {
        // An unset input falls through, so a bare x can still name a channel; in brackets it skips
        // this step altogether.
        if (lower == "x" && !definition.inputX.empty()) {
            return foundOrPending(channels, definition.inputX);
        }
        if (lower == "y" && !definition.inputY.empty()) {
            return foundOrPending(channels, definition.inputY);
        }
    }

    // 3. An exact channel id wins over any name.
    if (const ChannelDescriptor* channel = channels.find(reference)) {
        return {channel->id, true, false};
    }

    // 4. "device · channel", with or without the port part of the device name.
    const std::string lowerNorm = lowerAscii(norm);
    const ChannelDescriptor* match = nullptr;
    std::size_t matches = 0;
    // Both spellings are tested in one condition, so a channel matching by both counts once. With
    // measured devices "Amp · COM3" and "Amp · COM4" that each have a channel "Ch1", "Amp · Ch1"
    // matches two and is refused, while "Amp · COM3 · Ch1" matches one.
    for (const ChannelDescriptor& channel : channels) {
        const std::string full = deviceChannelKey(channel.deviceName, channel.name);
        const std::string brief = deviceChannelKey(shortDeviceName(channel), channel.name);
        if (norm == full || norm == brief || lowerNorm == lowerAscii(full) || lowerNorm == lowerAscii(brief)) {
            match = &channel;
            ++matches;
        }
    }
    if (matches > 1) {
        throw std::invalid_argument(definition.name + "：通道引用「" + std::string(reference) +
                                    "」匹配多个通道，请点击通道插入精确引用");
    }
    if (matches == 1) {
        return {match->id, true, false};
    }

    // 5. A channel name alone, exactly or else without case.
    std::vector<const ChannelDescriptor*> named;
    for (const ChannelDescriptor& channel : channels) {
        if (channel.name == reference) {
            named.push_back(&channel);
        }
    }
    // Case is ignored only when no name matches exactly, so "Load" stays unambiguous beside a
    // channel named "load".
    if (named.empty()) {
        for (const ChannelDescriptor& channel : channels) {
            if (lowerAscii(channel.name) == lower) {
                named.push_back(&channel);
            }
        }
    }
    const bool pending = refersToPendingDefinition(definitions, built, reference, PendingMatch::loose);
    // Several channels of that name are an error even if a definition still to be built has the
    // name too.
    if (named.size() > 1) {
        throw std::invalid_argument(definition.name + "：通道名「" + std::string(reference) +
                                    "」在多个设备中重复，请点击通道或用 [设备 · 通道] 指定");
    }
    // A single match does not win while an unbuilt definition has the same name, or the formula
    // would bind to the existing channel instead of waiting for the derived one. Once that
    // definition is marked as built, it no longer holds the match back.
    if (named.size() == 1 && !pending) {
        return {named.front()->id, true, false};
    }
    // Both flags false means that the name is unknown, neither available nor expected.
    return {{}, false, pending};
}

} // namespace tovrin
