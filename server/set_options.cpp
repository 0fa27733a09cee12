#include "server/set_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "server/protocol_errors.h"
#include "server/reply_writer.h"
#include "server/request_reader.h"

namespace {

enum class OptionKey {
    order,
    reduction,
    representation,
    reuse,
    trace,
    extrapolation,
    zoneFormat,
    hashSize,
    statistical,
    smcParametric,
    modest
};

constexpr std::array<std::pair<std::string_view, OptionKey>, 11> optionKeys = {{
    {"order", OptionKey::order},
    {"reduction", OptionKey::reduction},
    {"representation", OptionKey::representation},
    {"reuse", OptionKey::reuse},
    {"trace", OptionKey::trace},
    {"extrapolation", OptionKey::extrapolation},
    {"zoneFormat", OptionKey::zoneFormat},
    {"hashsize", OptionKey::hashSize},
    {"statistical", OptionKey::statistical},
    {"smcparametric", OptionKey::smcParametric},
    {"modest", OptionKey::modest},
}};

std::optional<OptionKey> findOptionKey(std::string_view key) {
    for (const auto& [name, optionKey] : optionKeys) {
        if (name == key) return optionKey;
    }
    return std::nullopt;
}

// An integer at the start of the value, as "%d" reads it: leading white space, an optional sign,
// digits; the text after them is ignored. A value beyond the range of an int is no integer either.
int readInteger(std::string_view value) {
    size_t position = 0;
    while (position < value.size() && std::isspace(static_cast<unsigned char>(value[position])))
        ++position;
    bool negative = false;
    if (position < value.size() && (value[position] == '+' || value[position] == '-')) {
        negative = value[position] == '-';
        ++position;
    }
    if (position == value.size() || !std::isdigit(static_cast<unsigned char>(value[position]))) {
        throwBadInteger();
    }
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    int64_t magnitude = 0;
    for (; position < value.size() && std::isdigit(static_cast<unsigned char>(value[position])); ++position) {
        magnitude = magnitude * 10 + (value[position] - '0');
        if (magnitude > limit) throwBadInteger();
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Only the first character decides, so "True" and "Fine" are booleans too.
bool readBoolean(std::string_view value) {
    switch (value.front()) {
        case '0':
        case 'F':
            return false;
        case '1':
        case 'T':
            return true;
        default:
            throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
    }
}

// Stores an option that affects exploration: the model checker built with the old value goes.
template <class T>
void storeExplorationOption(ServerState& state, T& field, T value) {
    if (field == value) return;
    state.dropModelChecker();
    field = value;
}

// The same for an option whose values run from 0 to `highest`; the stored value itself is never
// refused, so the range is checked only when the value changes.
void storeCheckedOption(ServerState& state, int& field, int value, int highest, const char* rejection) {
    if (value == field) return;
    if (value < 0 || value > highest) throw ProtocolError("%s", rejection);
    state.dropModelChecker();
    field = value;
}

void setTrace(ServerState& state, int value) {
    static constexpr std::pair<int, int> kindAndCriterion[] = {{0, 0}, {1, 0}, {2, 3}, {2, 1}};
    if (value < 0 || value > 3) throw ProtocolError("Invalid setting for trace option");
    auto [kind, criterion] = kindAndCriterion[value];
    Options& options = state.options;
    if (options.traceKind == kind && options.traceCriterion == criterion) return;
    options.traceKind = kind;
    options.traceCriterion = criterion;
    state.dropModelChecker();
}

bool isProbability(double value) {
    return value > 0 && value < 1;
}
bool isPositive(double value) {
    return value > 0;
}
bool isNonNegative(double value) {
    return value >= 0;
}
// Counts are stored truncated into an int, so values beyond its range are refused.
bool isCount(double value) {
    return value >= 0 && value < 2147483648.0;
}
bool isResolution(double value) {
    return value >= 256 && value <= 20000;
}

// The statistical parameters in the order the value lists them. Each is stored as soon as it has
// passed its own check, so a rejected one leaves those before it changed and those after it as they
// were.
void setStatistical(ServerState& state, std::string_view value) {
    struct Parameter {
        bool (*accepts)(double);
        void (*store)(Options&, double);
        const char* rejection;
    };
    static constexpr Parameter parameters[] = {
        {isProbability, [](Options& o, double v) { o.deltaMinus = v; },
         "Bad value for statistical parameter deltaMinus"},
        {isProbability, [](Options& o, double v) { o.deltaPlus = v; },
         "Bad value for statistical parameter deltaPlus"},
        {isProbability, [](Options& o, double v) { o.alpha = v; },
         "Bad value for statistical parameter alpha"},
        {isProbability, [](Options& o, double v) { o.beta = v; }, "Bad value for statistical parameter beta"},
        {isProbability, [](Options& o, double v) { o.epsilon = v; },
         "Bad value for statistical parameter epsilon"},
        {isPositive, [](Options& o, double v) { o.u0 = v; }, "Bad value for statistical parameter u0"},
        {isPositive, [](Options& o, double v) { o.u1 = v; }, "Bad value for statistical parameter u1"},
        {isNonNegative, [](Options& o, double v) { o.bucketWidth = v; },
         "Bad value for statistical parameter histogram bucket width"},
        {isCount, [](Options& o, double v) { o.bucketCount = static_cast<int>(v); },
         "Bad value for statistical parameter histogram bucket count"},
        {isResolution, [](Options& o, double v) { o.resolution = static_cast<int>(v); },
         "Resolution should be between 256 and 20000"},
    };

    state.dropModelChecker();
    std::istringstream numbers{std::string(value)};
    numbers.imbue(std::locale::classic());
    for (const Parameter& parameter : parameters) {
        double number = 0;
        if (!(numbers >> number) || !parameter.accepts(number))
            throw ProtocolError("%s", parameter.rejection);
        parameter.store(state.options, number);
    }
    double dt = 0;
    if (numbers >> dt && dt > 0) state.options.dt = dt;
}

void applyOption(ServerState& state, OptionKey key, std::string_view value) {
    Options& options = state.options;
    switch (key) {
        case OptionKey::order: {
            int order = readInteger(value);
            storeExplorationOption(state, options.order, order == 1 || order == 2 ? order : 0);
            break;
        }
        case OptionKey::reduction:
            storeCheckedOption(state, options.reduction, readInteger(value), 3, "Invalid reduction");
            break;
        case OptionKey::representation:
            storeExplorationOption(state, options.representation, readInteger(value));
            break;
        case OptionKey::reuse:
            storeExplorationOption(state, options.reuse, readBoolean(value));
            break;
        case OptionKey::trace:
            setTrace(state, readInteger(value));
            break;
        case OptionKey::extrapolation: {
            int extrapolation = readInteger(value);
            if (extrapolation >= 0 && extrapolation <= 4) {
                storeExplorationOption(state, options.extrapolation, extrapolation);
            }
            break;
        }
        case OptionKey::zoneFormat:
            storeCheckedOption(state, options.zoneFormat, readInteger(value), 1, "Invalid zone format");
            break;
        case OptionKey::hashSize: {
            // The model checker goes even when the size is unchanged.
            int hashSize = readInteger(value);
            if (hashSize >= 5 && hashSize <= 32) {
                state.dropModelChecker();
                options.hashSize = hashSize;
            }
            break;
        }
        case OptionKey::statistical:
            setStatistical(state, value);
            break;
        // Read when the next model checker is built; the current one stays.
        case OptionKey::smcParametric:
            options.smcParametric = readBoolean(value);
            break;
        case OptionKey::modest:
            options.modest = readBoolean(value);
            break;
    }
}

}  // namespace

void applyOptionLine(ServerState& state, std::string_view line) {
    // Only the blank separates the key from its value; a tab is part of one or the other.
    size_t keyEnd = line.find(' ');
    size_t valueStart = keyEnd == std::string_view::npos ? keyEnd : line.find_first_not_of(' ', keyEnd);
    if (valueStart == std::string_view::npos) throw ProtocolError("$syntax_error");
    std::optional<OptionKey> key = findOptionKey(line.substr(0, keyEnd));
    if (key) applyOption(state, *key, line.substr(valueStart));
}

void handleSetOptions(Session& session) {
    // After a failure the lines up to the "." are still read, so none of them runs as a command; the
    // first failure is answered once they are consumed.
    std::exception_ptr failure;
    bool lastReadFailed = false;
    for (;;) {
        std::optional<std::string> line;
        try {
            // One character more than allowed is read, so an overlong line is refused, never cut.
            line = readRequestLine(session.in, maxOptionLineLength + 1);
        } catch (...) {
            // A read that fails twice in a row makes no progress: give up rather than spin.
            if (lastReadFailed) std::rethrow_exception(failure);
            if (!failure) failure = std::current_exception();
            lastReadFailed = true;
            continue;
        }
        lastReadFailed = false;
        if (!line) {
            if (failure) std::rethrow_exception(failure);
            throw ProtocolError("Protocol violation when receiving options");
        }
        if (*line == ".") break;
        if (failure) continue;
        try {
            if (line->size() > maxOptionLineLength) {
                throw ProtocolError("Option line longer than %zu characters", maxOptionLineLength);
            }
            applyOptionLine(session.state, *line);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    writeText(session.out, "ok\n.\n");
}
