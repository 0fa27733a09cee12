// Idle self-loops of the observer on the chart's channels.
//
// Once the system's templates are instrumented, every send on a chart channel is repeated on the
// observer's copy of the channel, so the observer must take part in every one of them, also in those
// that are not the chart's messages (another sender or receiver). Each location where the observer
// can wait gets one receiving self-loop per channel the system uses and the chart uses too, enabled
// unless the recorded sender and receiver are those of a chart message on that channel, which the
// progress and exit edges take instead.
//
// An element of a channel array is collected once per index: the loop must name a channel the
// observer can see, not an index expression of the sending process. The indices are those the index
// can take within the array's own index range, so an index without a narrower range (a plain int,
// an expression without a range rule) does not expand into thousands of channels.
#include "scenario/translator.h"

#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"

#include <algorithm>

namespace Ardun {

namespace {

// The elements of the channel expression with every index replaced by each value it can take in its
// array; the expression itself when it indexes nothing, or indexes an array without integer indices.
std::vector<expression_t> channelElements(const expression_t& channel, ExpressionAnalyser& analyser,
                                          ExpressionBuilder& builder) {
    if (channel.getKind() != ARRAY_INDEX || channel.getSize() < 2) return {channel};
    bounds_t indices;
    try {
        indices = analyser.getRange(channel[0].getType().getArraySize());
    } catch (const UndefinedRangeException&) {
        return {channel};
    }
    indices = indices.intersect(analyser.getRange(channel[1]));

    std::vector<expression_t> elements;
    for (const expression_t& array : channelElements(channel[0], analyser, builder)) {
        for (int64_t index = indices.lower; index <= indices.upper; ++index) {
            elements.push_back(expression_t::createBinary(ARRAY_INDEX, array,
                                                          builder.makeConstant(static_cast<int32_t>(index)),
                                                          channel.getPosition(), channel.getType()));
        }
    }
    return elements;
}

}  // namespace

std::vector<expression_t> Translator::collectSystemSyncs() {
    ExpressionAnalyser* analyser = compiler.getAnalyser();
    if (analyser == nullptr) throw Bug("The scenario translator needs a compiled system");
    std::vector<expression_t> syncs;
    for (const instance_t& process : system->getProcesses()) {
        for (const edge_t& edge : process.templ->edges) {
            if (edge.sync.empty()) continue;
            const expression_t sync = substitutedCopy(edge.sync, process);
            for (const expression_t& element : channelElements(sync[0], *analyser, *this)) {
                const expression_t collected =
                    expression_t::createSync(element, sync.getSync(), sync.getPosition());
                if (!containsChannel(syncs, collected)) syncs.push_back(collected);
            }
        }
    }
    return syncs;
}

bool Translator::containsChannel(const std::vector<expression_t>& syncs, const expression_t& sync) {
    const std::string text = sync[0].toString(false);
    return std::any_of(syncs.begin(), syncs.end(),
                       [&text](const expression_t& other) { return other[0].toString(false) == text; });
}

bool Translator::isNewMessagePair(const message_t& message, const std::vector<const message_t*>& collected) {
    const int32_t sender = processIds[message.src->uid.getName()];
    const int32_t receiver = processIds[message.dst->uid.getName()];
    return std::none_of(collected.begin(), collected.end(), [&](const message_t* other) {
        return processIds[other->src->uid.getName()] == sender &&
               processIds[other->dst->uid.getName()] == receiver;
    });
}

void Translator::addIdleLoops() {
    for (const expression_t& sync : collectSystemSyncs()) {
        const expression_t& channel = sync[0];
        if (!isChartMessage(channel)) continue;
        const std::string text = channel.toString(false);

        std::vector<const message_t*> collected;
        for (const message_t& message : chart().messages) {
            if (message.label.empty()) continue;
            if (substitutedCopy(message.label[0], scenario).toString(false) == text &&
                isNewMessagePair(message, collected)) {
                collected.push_back(&message);
            }
        }
        expression_t guard;
        for (const message_t* message : collected)
            guard = conjoin(guard, expression_t::createUnary(NOT, messageGuard(*message), currentSpan));
        const expression_t update = collected.empty() ? expression_t() : resetSenderReceiver();

        // The loops go only to the locations that exist now, and the edges added here to no new one.
        const size_t locationCount = currentTemplate->locations.size();
        for (size_t number = 0; number < locationCount; ++number) {
            if (currentTemplate->locations[number].uid.getType().is(COMMITTED)) continue;
            const std::string name = locationName(static_cast<int32_t>(number));
            addObserverEdge(name, name, guard, expression_t::createSync(channel, 0, currentSpan), update);
        }
    }
}

}  // namespace Ardun
