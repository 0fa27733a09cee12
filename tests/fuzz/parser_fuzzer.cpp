// Feeds arbitrary text to the text parser with a system builder over a fresh parsed system.
//
// The first byte picks the fragment: its value modulo 22 is a part code ('B' is 0, 'C' 1 ...), 21
// ('W') standing for a query text through parsePropertyText; the second byte picks the old syntax
// when it is 'o', else the new one; the rest is the text, read up to its first zero byte. A label
// is parsed where the XML reader parses it: inside a template and an edge, or inside a chart after
// its instance line and element. Reported errors and the exceptions an entry point may pass on for
// a builder that does not take a construct are expected; anything else is a fault.
#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"
#include "language/readers/parser.h"
#include "language/readers/system_builder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace {

constexpr int choices = 22;
constexpr int queryChoice = 21;

enum PartCode {
    parameters = 5,
    invariant = 6,
    exponentialRate = 7,
    select = 8,
    guard = 9,
    synchronisation = 10,
    assignment = 11,
    probability = 16,
    instanceLine = 17,
    message = 18,
    chartUpdate = 19,
    condition = 20,
};

// A builder operation of the reader's own: its type errors are reported, as the reader does.
void call(Ardun::SystemBuilder& builder, const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Ardun::TypeException& e) {
        builder.reportError(e.what());
    }
}

int parse(Ardun::SystemBuilder& builder, const std::string& text, bool newSyntax, int partCode) {
    return Ardun::parseFragment(text.c_str(), builder, newSyntax, partCode, "/fuzz");
}

void parseInContext(Ardun::SystemBuilder& builder, const std::string& text, bool newSyntax, int partCode) {
    switch (partCode) {
        case parameters:
            parse(builder, text, newSyntax, partCode);
            call(builder, [&] { builder.procBegin("F", true, "", ""); });
            call(builder, [&] { builder.procEnd(); });
            return;
        case invariant:
        case exponentialRate: {
            call(builder, [&] { builder.procBegin("F", true, "", ""); });
            const bool accepted = parse(builder, text, newSyntax, partCode) == 0;
            call(builder, [&] {
                builder.procState("a", accepted && partCode == invariant,
                                  accepted && partCode == exponentialRate);
            });
            call(builder, [&] { builder.procEnd(); });
            return;
        }
        case select:
        case guard:
        case synchronisation:
        case assignment:
        case probability:
            call(builder, [&] { builder.procBegin("F", true, "", ""); });
            call(builder, [&] { builder.procState("a", false, false); });
            call(builder, [&] { builder.procEdgeBegin("a", "a", true, ""); });
            parse(builder, text, newSyntax, partCode);
            call(builder, [&] { builder.procEdgeEnd("a", "a"); });
            call(builder, [&] { builder.procEnd(); });
            return;
        case instanceLine:
        case message:
        case chartUpdate:
        case condition:
            builder.chartNames.push_back("C");
            call(builder, [&] { builder.procBegin("C", false, "existential", "invariant"); });
            call(builder, [&] { builder.procInstanceLine(); });
            if (partCode == instanceLine) {
                parse(builder, text, newSyntax, partCode);
            } else {
                parse(builder, "L", newSyntax, instanceLine);
                if (partCode == message) call(builder, [&] { builder.procMessage("L", "L", 1, false); });
                if (partCode == chartUpdate) call(builder, [&] { builder.procLscUpdate("L", 1, false); });
                if (partCode == condition)
                    call(builder, [&] { builder.procCondition({"L"}, 1, false, false); });
                parse(builder, text, newSyntax, partCode);
            }
            call(builder, [&] { builder.procEnd(); });
            return;
        default:
            parse(builder, text, newSyntax, partCode);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int choice = data[0] % choices;
    const bool newSyntax = data[1] != 'o';
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    Ardun::TimedAutomataSystem system;
    Ardun::SystemBuilder builder(&system);
    try {
        if (choice == queryChoice) {
            Ardun::parsePropertyText(text.c_str(), builder);
        } else {
            parseInContext(builder, text, newSyntax, choice);
        }
    } catch (const Ardun::NotSupportedException&) {
        // The system builder records no queries: the query operations are refused and end the parse.
    }
    return 0;
}
