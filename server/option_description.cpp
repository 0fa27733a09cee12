/*
 * Constant tables of options are turned into one XML string, which answers the client's request
 * for the available options. The tables hold only text, and describeOptions walks them in order,
 * so the order of the entries is the order of the elements in the reply. The string is built on
 * the first call to optionDescription and kept, so later requests send the same text without
 * building it again. Nothing here reads the session's current settings: the defaults sent are
 * those in the tables.
 */
#include "server/option_description.h"

#include <span>
#include <string_view>

#include "server/reply_writer.h"

namespace {

struct Choice {
    std::string_view name;
    std::string_view display;
};

// The span only points at a choice array, so that array must outlive the option; the
// namespace-scope arrays below do. defaultValue holds the name of one of the choices, not its
// display text.
struct ChoiceOption {
    std::string_view name;
    std::string_view defaultValue;
    std::string_view display;
    std::span<const Choice> choices;
};

struct BooleanOption {
    std::string_view name;
    std::string_view defaultValue;
    std::string_view display;
};

// Numbers are kept as text so that they reach the XML exactly as written: 1e-99 is never parsed or
// rounded.
struct Parameter {
    std::string_view display;
    std::string_view rangeMin;
    std::string_view rangeMax;
    std::string_view defaultValue;
    std::string_view fracMin;
    std::string_view fracMax;
};

constexpr Choice orderChoices[] = {
    {"0", "m_option_breadthFirst"}, {"1", "m_option_depthFirst"}, {"2", "m_option_randomDepthFirst"}};
constexpr Choice reductionChoices[] = {{"0", "m_option_none"},
                                       {"1", "m_option_conservative"},
                                       {"2", "m_option_aggressive"},
                                       {"3", "m_option_extreme"}};
constexpr Choice representationChoices[] = {{"0", "m_option_DBM"},
                                            {"1", "m_option_compact"},
                                            {"2", "m_option_underApproximation"},
                                            {"3", "m_option_overApproximation"}};
constexpr Choice traceChoices[] = {
    {"0", "m_option_none"}, {"1", "m_option_some"}, {"2", "m_option_shortest"}, {"3", "m_option_fastest"}};
constexpr Choice extrapolationChoices[] = {{"0", "m_option_automatic"},
                                           {"1", "m_option_none"},
                                           {"2", "m_option_difference"},
                                           {"3", "m_option_local"},
                                           {"4", "m_option_lowerUpper"}};
// Name and label agree as a power of two counted in bits: 2^27 bits / 8 = 2^24 bytes = 16MB. A new
// entry has to keep the two in step by hand.
constexpr Choice hashSizeChoices[] = {
    {"25", "4MB"}, {"27", "16MB"}, {"29", "64MB"}, {"31", "256MB"}, {"32", "512MB"}};

// Each default must match a choice name in the same row; "27" for hashsize selects the choice
// shown as 16MB.
constexpr ChoiceOption choiceOptions[] = {
    {"order", "0", "m_option_searchOrder", orderChoices},
    {"reduction", "1", "m_option_reduction", reductionChoices},
    {"representation", "0", "m_option_representation", representationChoices},
    {"trace", "0", "m_option_trace", traceChoices},
    {"extrapolation", "0", "m_option_extrapolation", extrapolationChoices},
    {"hashsize", "27", "m_option_hashSize", hashSizeChoices},
};

constexpr BooleanOption booleanOptions[] = {
    {"reuse", "1", "m_option_reuse"},
    {"smcparametric", "1", "m_option_smc_param"},
    {"modest", "0", "Modest"},
};

// Named by their position in the statistical value of setOptions, from 0.
constexpr Parameter statisticalParameters[] = {
    {"m_option_delta_minus", "1e-99", "1", "0.01", "1", "9"},
    {"m_option_delta_plus", "1e-99", "1", "0.01", "1", "9"},
    {"m_option_alpha", "1e-99", "1", "0.05", "1", "9"},
    {"m_option_beta", "1e-99", "1", "0.05", "1", "9"},
    {"m_option_epsilon", "1e-99", "1", "0.05", "1", "9"},
    {"m_option_u0", "1e-99", "1e99", "0.9", "1", "9"},
    {"m_option_u1", "1e-99", "1e99", "1.1", "1", "9"},
    {"m_option_bucket_width", "0", "1e9", "0", "1", "9"},
    {"m_option_bucket_count", "0", "2000", "0", "0", "0"},
    {"m_option_resolution", "256", "20000", "1280", "0", "0"},
    {"m_option_dt", "1e-10", "1e-1", "0.01", "1", "9"},
};

// The value is copied between single quotes as it stands, with no XML escaping, so table texts
// must not contain an apostrophe, an ampersand or a less-than sign.
void appendAttribute(std::string& xml, std::string_view name, std::string_view value) {
    xml += ' ';
    xml += name;
    xml += "='";
    xml += value;
    xml += '\'';
}

// The opening tag of an option element up to its last attribute; the caller closes it.
void openOption(std::string& xml, std::string_view name, std::string_view type, std::string_view defaultValue,
                std::string_view display) {
    xml += "<option";
    appendAttribute(xml, "name", name);
    appendAttribute(xml, "type", type);
    appendAttribute(xml, "default", defaultValue);
    appendAttribute(xml, "display", display);
}

std::string describeOptions() {
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?><server>";
    for (const ChoiceOption& option : choiceOptions) {
        openOption(xml, option.name, "choice", option.defaultValue, option.display);
        // Closes only the opening tag, since the choices follow as child elements; a boolean
        // option has no children and ends with "/>" instead.
        xml += '>';
        for (const Choice& choice : option.choices) {
            xml += "<choice";
            appendAttribute(xml, "name", choice.name);
            appendAttribute(xml, "display", choice.display);
            xml += "/>";
        }
        xml += "</option>";
    }
    for (const BooleanOption& option : booleanOptions) {
        openOption(xml, option.name, "boolean", option.defaultValue, option.display);
        xml += "/>";
    }
    // Written out by hand because openOption always adds a default attribute, and this option has
    // none of its own: each parameter carries its own default.
    xml += "<option name='statistical' type='parameterset' display='m_option_statistical'>";
    int position = 0;
    for (const Parameter& parameter : statisticalParameters) {
        xml += "<parameter";
        // The name comes from the row's place in the table, so m_option_delta_minus is "0" and
        // m_option_dt, the eleventh row, is "10". Inserting or moving a row renames those after
        // it. The temporary string lives until the call returns, by which time its text has been
        // copied into xml.
        appendAttribute(xml, "name", std::to_string(position++));
        appendAttribute(xml, "display", parameter.display);
        appendAttribute(xml, "type", "decimal");
        appendAttribute(xml, "rangemin", parameter.rangeMin);
        appendAttribute(xml, "rangemax", parameter.rangeMax);
        appendAttribute(xml, "default", parameter.defaultValue);
        appendAttribute(xml, "fracmin", parameter.fracMin);
        appendAttribute(xml, "fracmax", parameter.fracMax);
        xml += "/>";
    }
    xml += "</option></server>";
    return xml;
}

}  // namespace

const std::string& optionDescription() {
    // A function-local static is initialised once, even if several threads make the first call
    // together, and the returned reference stays valid until the program's static objects are
    // destroyed.
    static const std::string description = describeOptions();
    return description;
}

void handleGetOptionsInfo(Session& session) {
    writeText(session.out, "ok\n");
    writeEscaped(session.out, optionDescription());
}
