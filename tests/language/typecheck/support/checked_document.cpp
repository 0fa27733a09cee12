/*
 * Builds small XML models from strings and translates the diagnostics of loading one back into the
 * source text they cover. The builder functions nest from the inside out: labels go into locations
 * and transitions, those into a template body, and templates into the nta element. CheckedDocument
 * first indexes the document's text by element path and then loads the same document. Its findings
 * method looks up a diagnostic's path in that index and cuts out the span. This works only while
 * the paths made here match the reader's, with an index on every step.
 */
#include "support/checked_document.h"

#include "language/typecheck/load_xml_model.h"

#include <cctype>

namespace Ardun::testing {

namespace {

// Quotes are left alone, which suits element content. Ids and label kinds are written into
// attributes without this step, so callers must pass plain ones.
std::string escape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else if (c == '&') {
            escaped += "&amp;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Offsets in diagnostics count characters after XML decoding, so "x &lt;= 5" has to be stored as
// "x <= 5". An entity other than these three becomes a single '?', which keeps later offsets in
// place.
std::string unescape(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            plain += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        const std::string entity = text.substr(i + 1, end - i - 1);
        plain += entity == "lt" ? '<' : entity == "gt" ? '>' : entity == "amp" ? '&' : '?';
        i = end;
    }
    return plain;
}

// Empty text yields no element at all rather than an empty one, so a test can leave a part out by
// passing "".
std::string element(const std::string& name, const std::string& text) {
    return text.empty() ? "" : "<" + name + ">" + escape(text) + "</" + name + ">";
}

std::string labels(const Labels& list) {
    std::string xml;
    for (const auto& [kind, text] : list)
        xml += "<label kind=\"" + kind + "\">" + escape(text) + "</label>";
    return xml;
}

// Adds "[1]" to every step of a reader's path that has no index: those elements occur once.
std::string indexedPath(const std::string& path) {
    // For example "/nta/template[2]/name" becomes "/nta[1]/template[2]/name[1]". The leading slash
    // adds nothing, and the last step is handled after the loop because no slash follows it.
    std::string indexed;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' && i > 0 && path[i - 1] != ']') indexed += "[1]";
        indexed += path[i];
    }
    if (!path.empty() && path.back() != ']') indexed += "[1]";
    return indexed;
}

}  // namespace

std::string nta(const std::string& declarations, const std::string& templates,
                const std::string& systemLine) {
    return "<nta>" + element("declaration", declarations) + templates + element("system", systemLine) +
           "</nta>";
}

std::string templ(const std::string& name, const std::string& parameters, const std::string& declarations,
                  const std::string& body) {
    return "<template>" + element("name", name) + element("parameter", parameters) +
           element("declaration", declarations) + body + "</template>";
}

// The id doubles as the location's name. A non-empty kind becomes an empty element of that name
// after the labels.
std::string location(const std::string& id, const Labels& list, const std::string& kind) {
    return "<location id=\"" + id + "\"><name>" + id + "</name>" + labels(list) +
           (kind.empty() ? "" : "<" + kind + "/>") + "</location>";
}

std::string branchpoint(const std::string& id) {
    return "<branchpoint id=\"" + id + "\"/>";
}

std::string init(const std::string& id) {
    return "<init ref=\"" + id + "\"/>";
}

std::string transition(const std::string& source, const std::string& target, const Labels& list,
                       bool controllable) {
    return std::string("<transition") + (controllable ? "" : " controllable=\"false\"") + "><source ref=\"" +
           source + "\"/><target ref=\"" + target + "\"/>" + labels(list) + "</transition>";
}

std::map<std::string, std::string> fragmentsByPath(const std::string& document) {
    struct Level {
        std::string path;
        std::map<std::string, int> counts;
    };
    // The bottom level has an empty path and counts the root, so the first key is "/nta[1]".
    std::vector<Level> levels(1);
    std::map<std::string, std::string> texts;
    std::size_t i = 0;
    while (i < document.size()) {
        if (document[i] != '<') {
            const std::size_t end = document.find('<', i);
            // Appends, because child elements can split a parent's text into several pieces; they
            // are joined under the one path.
            texts[levels.back().path] += unescape(document.substr(i, end - i));
            i = end;
            continue;
        }
        const std::size_t close = document.find('>', i);
        const std::string tag = document.substr(i + 1, close - i - 1);
        i = close + 1;
        if (tag[0] == '?' || tag[0] == '!') continue;
        if (tag[0] == '/') {
            levels.pop_back();
            continue;
        }
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd])) &&
               tag[nameEnd] != '/')
            ++nameEnd;
        // The reader names the steps of two elements differently.
        std::string name = tag.substr(0, nameEnd);
        if (name == "lsc") name = "lscTemplate";
        if (name == "yloccoord") name = "ylocoord";
        // Counted per name within the parent, so the second template is template[2] whatever
        // stands between the two.
        const int index = ++levels.back().counts[name];
        const std::string path = levels.back().path + "/" + name + "[" + std::to_string(index) + "]";
        // A self-closing element still raises the count but opens no level, as no end tag would
        // remove it.
        if (tag.back() != '/') levels.push_back(Level{path, {}});
    }
    return texts;
}

CheckedDocument::CheckedDocument(const std::string& document, bool newSyntax)
    : fragments(fragmentsByPath(document)) {
    result = loadXmlModelBuffer(document.c_str(), system, newSyntax);
}

std::vector<Finding> CheckedDocument::findings(const std::vector<diagnostic_t>& diagnostics) const {
    std::vector<Finding> result;
    for (const diagnostic_t& diagnostic : diagnostics) {
        // A diagnostic that still has the default position points nowhere in the document, so it
        // gets a marker instead of text.
        if (position_t(diagnostic.startPosition, diagnostic.endPosition) == position_t()) {
            result.push_back({diagnostic.message, "(default span)"});
            continue;
        }
        const auto fragment = fragments.find(indexedPath(diagnostic.start.path));
        const std::string text = fragment == fragments.end() ? "" : fragment->second;
        // Moves the position into the fragment: with start.offset 10, start.position 110 and
        // startPosition 115, the span begins at character 15. The 64-bit arithmetic keeps extreme
        // positions from overflowing.
        const int64_t first =
            diagnostic.start.offset + int64_t{diagnostic.startPosition} - int64_t{diagnostic.start.position};
        const int64_t length = int64_t{diagnostic.endPosition} - diagnostic.startPosition;
        // Text is cut out only if the span lies within the fragment and starts and ends in the
        // same element.
        const bool inside = first >= 0 && length >= 0 &&
                            first + length <= static_cast<int64_t>(text.size()) &&
                            diagnostic.start.path == diagnostic.end.path;
        result.push_back({diagnostic.message, inside ? text.substr(first, length) : "(outside)"});
    }
    return result;
}

}  // namespace Ardun::testing
