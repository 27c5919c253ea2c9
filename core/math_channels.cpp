/*
 * Builds the derived channels of a measurement from their definitions and reports which channels a
 * definition reads. The constructor checks counts and identities first, then passes over the
 * enabled definitions again and again, building those whose inputs are already in the descriptor
 * table. Each success appends one entry to the table and one to the run-time list, so later
 * definitions can refer to it. A refusal leaves the constructor by exception, so no half-built
 * object exists. The static lookup at the end needs no built object and works from a definition
 * and a table alone.
 */
#include "core/math_channels.h"

#include "core/channel_references.h"
#include "core/derived_channel_descriptor.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace tovrin {
namespace {

constexpr std::size_t kMaxPerKind = 16;
constexpr std::size_t kMaxIdBytes = 128;
constexpr std::size_t kMaxNameBytes = 128;
constexpr std::size_t kMaxExpressionBytes = 2048;
constexpr std::size_t kMaxUnitBytes = 64;
// Channel references are resolved at a rate that admits every cut-off; the
// real rate is known only once the inputs are.
constexpr double kReferenceCompileRate = 1e9;

const char* const kTooMany = "滤波和运算通道各最多16个";
const char* const kBadIdentity = "运算通道名称/标识为空、重复或过长";
const char* const kUnresolved = "运算输入缺失、引用了未启用通道或存在循环引用";
const char* const kNeedsPhysicalInput = "低通滤波需要一个物理输入通道";
const char* const kNoChannel = "：公式中请至少引用一个通道";
const char* const kMixedClocks = "：所引用的通道必须来自同一时钟且采样率相同，不自动跨设备插值";

// Keeps first-reference order and drops repeats. The position of an id in this list becomes its
// input index in the formula, so entries must never be reordered or removed while a formula is
// being compiled.
void appendOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        ids.push_back(id);
    }
}

// An absent id would give ids.size(), one past the last input, so the resolvers call appendOnce
// first. References to A, B and A again yield 0, 1 and 0.
std::uint64_t positionOf(const std::vector<std::string>& ids, const std::string& id) {
    return static_cast<std::uint64_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

void checkCounts(const std::vector<MathChannelDefinition>& definitions) {
    // Disabled definitions count too. The two kinds have separate limits: 16 filters with 16
    // calculated channels pass, 17 filters alone do not.
    const auto filters = static_cast<std::size_t>(std::count_if(
        definitions.begin(), definitions.end(), [](const MathChannelDefinition& d) { return d.lowPass.has_value(); }));
    if (filters > kMaxPerKind || definitions.size() - filters > kMaxPerKind) {
        throw std::invalid_argument(kTooMany);
    }
}

// Checks disabled definitions as well, so enabling one later cannot bring in a clash. Lengths are
// in bytes, so a name of three-byte UTF-8 characters may hold 42 of them.
void checkIdentities(const std::vector<ChannelDescriptor>& channels,
                     const std::vector<MathChannelDefinition>& definitions) {
    std::set<std::string> usedIds;
    for (const ChannelDescriptor& channel : channels) {
        usedIds.insert(channel.id);
    }
    std::set<std::string> usedNames;
    for (const MathChannelDefinition& d : definitions) {
        const bool idValid = d.id.size() >= 5 && d.id.compare(0, 5, "math/") == 0 && d.id.size() <= kMaxIdBytes &&
                             d.expression.size() <= kMaxExpressionBytes;
        // The insertions both test and record: a false second means the value was already taken.
        // Ids must differ from the measured channels' ids too, while names are compared only among
        // the definitions.
        if (!idValid || !usedIds.insert(d.id).second || d.name.empty() || d.name.size() > kMaxNameBytes ||
            !usedNames.insert(d.name).second || d.unit.size() > kMaxUnitBytes) {
            throw std::invalid_argument(kBadIdentity);
        }
    }
}

} // namespace

MathChannels::MathChannels(std::vector<ChannelDescriptor> channelList,
                           const std::vector<MathChannelDefinition>& definitions)
    : descriptors(std::move(channelList)) {
    checkCounts(definitions);
    checkIdentities(descriptors, definitions);

    // Parallel to definitions, and also handed to the reference resolver. An entry turns true only
    // once its channel is in the table.
    std::vector<bool> built(definitions.size(), false);
    std::size_t remaining = static_cast<std::size_t>(
        std::count_if(definitions.begin(), definitions.end(), [](const MathChannelDefinition& d) { return d.enabled; }));

    // A definition built in one pass becomes available to those after it, and
    // to every definition of the next pass; so the build order puts every
    // channel behind the channels it uses, whatever the list order.
    auto tryFilter = [&](const MathChannelDefinition& d) -> bool {
        const ChannelDescriptor* input = descriptors.find(d.inputX);
        // Not an error yet: the id may belong to a definition built later. If it never appears,
        // the loop below ends with the unresolved message.
        if (!input) {
            return false;
        }
        if (input->calculated || !d.inputY.empty()) {
            throw std::invalid_argument(kNeedsPhysicalInput);
        }
        // The empty resolver offers no channel names to a filter's formula. Compilation uses the
        // input's real rate, known here because the input has been found.
        Formula formula(d.expression, FormulaResolver{}, sampleRateHz(input->rate));
        if (formula.usesY()) {
            throw std::invalid_argument(kNeedsPhysicalInput);
        }
        ButterworthLowPass lowPass = ButterworthLowPass::design(*d.lowPass, input->rate);
        ChannelDescriptor derived = filterChannelDescriptor(*input, d);
        DerivedChannel channel{d, std::move(formula), input->rate, {input->id}, std::vector<InputCache>(1),
                               std::nullopt, false, {}, lowPass, 0, std::nullopt};
        // The input pointer refers into this table, so everything taken from it is read before the
        // table grows.
        descriptors.push_back(std::move(derived));
        channels.push_back(std::move(channel));
        return true;
    };

    auto tryCalculated = [&](const MathChannelDefinition& d) -> bool {
        std::vector<std::string> references;
        bool deferred = false;
        // First of two compilations. It only gathers the references, since the real sample rate
        // depends on the channels they name.
        Formula probe(
            d.expression,
            [&](std::string_view text, bool bracketed) -> std::optional<std::uint64_t> {
                const ReferenceResolution r =
                    resolveChannelReference(text, bracketed, d, descriptors, &definitions, &built);
                if (r.found) {
                    appendOnce(references, r.channelId);
                    return positionOf(references, r.channelId);
                }
                if (r.pending) {
                    // The name belongs to a definition not built yet. The placeholder index lets
                    // compilation go on, and the probe is then thrown away.
                    deferred = true;
                    return 0;
                }
                return std::nullopt;
            },
            kReferenceCompileRate);
        if (deferred) {
            return false;
        }
        // A formula without channel references still needs a clock and a rate, which inputX
        // supplies.
        if (references.empty()) {
            if (d.inputX.empty()) {
                throw std::invalid_argument(d.name + kNoChannel);
            }
            if (!descriptors.contains(d.inputX)) {
                return false;
            }
            references.push_back(d.inputX);
        }
        // The first reference sets the clock and rate that all the others must match, as samples
        // are combined without interpolation.
        const ChannelDescriptor base = *descriptors.find(references.front());
        for (std::size_t k = 1; k < references.size(); ++k) {
            const ChannelDescriptor* other = descriptors.find(references[k]);
            if (!other) {
                throw std::invalid_argument(kUnresolved);
            }
            if (other->clockId != base.clockId || !sameSampleRate(other->rate, base.rate)) {
                throw std::invalid_argument(d.name + kMixedClocks);
            }
        }
        std::vector<std::string> inputIds;
        // Compiled again at the real rate. The table has not changed since the probe, and the
        // indices are assigned afresh into inputIds, whose order the finished formula depends on.
        Formula formula(
            d.expression,
            [&](std::string_view text, bool bracketed) -> std::optional<std::uint64_t> {
                const ReferenceResolution r =
                    resolveChannelReference(text, bracketed, d, descriptors, &definitions, &built);
                if (!r.found) {
                    return std::nullopt;
                }
                appendOnce(inputIds, r.channelId);
                return positionOf(inputIds, r.channelId);
            },
            sampleRateHz(base.rate));
        // Without references the resolver added nothing, so the inputX fallback becomes the single
        // input.
        if (inputIds.empty()) {
            inputIds = references;
        }
        ChannelDescriptor derived = calculatedChannelDescriptor(base, d);
        // Taken before inputIds is moved from, because the braces below initialise from left to
        // right and the caches come after the move.
        const std::size_t inputCount = inputIds.size();
        DerivedChannel channel{d, std::move(formula), base.rate, std::move(inputIds),
                               std::vector<InputCache>(inputCount), std::nullopt, false, {}, std::nullopt, 0,
                               std::nullopt};
        descriptors.push_back(std::move(derived));
        channels.push_back(std::move(channel));
        return true;
    };

    // Each pass builds at least one channel or throws, so the loop ends. If A reads B and B reads
    // a measured channel, the list A, B builds B in the first pass and A in the second; a circular
    // pair makes no progress and is refused.
    while (remaining > 0) {
        bool progressed = false;
        for (std::size_t i = 0; i < definitions.size(); ++i) {
            const MathChannelDefinition& d = definitions[i];
            if (!d.enabled || built[i]) {
                continue;
            }
            if (d.lowPass ? tryFilter(d) : tryCalculated(d)) {
                built[i] = true;
                --remaining;
                progressed = true;
            }
        }
        if (!progressed) {
            throw std::invalid_argument(kUnresolved);
        }
    }
}

std::vector<std::string> MathChannels::referencedInputs(const MathChannelDefinition& definition,
                                                        const ChannelTable& channels) {
    std::vector<std::string> ids;
    // A filter reads only inputX, so its formula is not examined.
    if (definition.lowPass) {
        if (!definition.inputX.empty()) {
            ids.push_back(definition.inputX);
        }
        return ids;
    }
    try {
        Formula collect(
            definition.expression,
            [&](std::string_view text, bool bracketed) -> std::optional<std::uint64_t> {
                const ReferenceResolution r = resolveChannelReference(text, bracketed, definition, channels);
                if (r.found && !r.channelId.empty()) {
                    appendOnce(ids, r.channelId);
                }
                return 0; // unknown names must not stop the collection
            },
            kReferenceCompileRate);
    } catch (const std::exception&) {
        // A formula that fails to compile may have left a partial list. It is replaced by the
        // inputs stored in the definition, then inputX and inputY, without repeats.
        ids.clear();
        for (const MathChannelInput& input : definition.inputs) {
            if (!input.channelId.empty()) {
                appendOnce(ids, input.channelId);
            }
        }
        for (const std::string* id : {&definition.inputX, &definition.inputY}) {
            if (!id->empty()) {
                appendOnce(ids, *id);
            }
        }
    }
    // Reached with a formula that names no known channel, matching the constructor's fallback to
    // inputX.
    if (ids.empty() && !definition.inputX.empty()) {
        ids.push_back(definition.inputX);
    }
    return ids;
}

} // namespace tovrin
