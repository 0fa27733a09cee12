// Where a rejected load places its errors, through the real server: an error of one label or
// declaration at the text it concerns, with columns on that text's own line; an error of the model as
// a whole, found in no single piece of text, at /nta with the position 0 0 0 0.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scoped_variable.h"
#include "support/server_process.h"

namespace {

// A template T with one location l that carries `locationLabels` and, unless `edgeLabels` is empty,
// an edge from l to l that carries those; `system` is the system text.
std::string document(const std::string& declarations, const std::string& locationLabels,
                     const std::string& edgeLabels, const std::string& system) {
    std::string edge;
    if (!edgeLabels.empty())
        edge = "<transition><source ref=\"l\"/><target ref=\"l\"/>" + edgeLabels + "</transition>";
    return "<nta><declaration>" + declarations + "</declaration><template><name>T</name><location id=\"l\">" +
           "<name>l</name>" + locationLabels + "</location><init ref=\"l\"/>" + edge + "</template><system>" +
           system + "</system></nta>";
}

// A template T with the given parameters and one location, the system `system T;`.
std::string withParameters(const std::string& parameters) {
    return "<nta><declaration>int v;</declaration><template><name>T</name><parameter>" + parameters +
           "</parameter><location id=\"l\"><name>l</name></location><init ref=\"l\"/></template>"
           "<system>system T;</system></nta>";
}

std::string label(const std::string& kind, const std::string& text) {
    return "<label kind=\"" + kind + "\">" + text + "</label>";
}

struct Case {
    const char* name;
    std::string document;
    // The error entry after its "error" line: escaped path, position line, escaped message.
    std::string entry;
    bool fullPriorityOrder = false;
};

const std::string wholeModel = "/nta.\n0 0 0 0\n";

TEST(LoadErrorPositions, EachErrorIsPlacedOnItsTextOrOnTheWholeModel) {
    const std::string plainSystem = "P = T(); system P;";
    const std::string unboundedFreeParameter =
        "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar.\n";
    const std::vector<Case> cases = {
        {"a cycle over two priority declarations",
         document("chan a, b;", "", "",
                  "P = T();\nchan priority a &lt; b;\nchan priority b &lt; a;\nsystem P;"),
         wholeModel + "$Inconsistent_priorities_for_channels 1 $and 1.\n"},
        {"input or output and handshake declarations mixed",
         document("chan a, b;", "", "", "P = T();\nsystem P;\nIO P { a? }\nIO P { b }"),
         wholeModel + "$CSP_and_IO_synchronisations_cannot_be_mixed.\n"},
        {"two priority declarations where the order must be total",
         document("chan a, b, c;", "", "",
                  "P = T();\nchan priority a &lt; b;\nchan priority b &lt; c;\nsystem P;"),
         wholeModel + "$Priority_declaration_must_be_on_single_line.\n", true},
        {"a priority order that is not total",
         document("chan a, b, c;", "", "", "P = T();\nchan priority a, b &lt; c;\nsystem P;"),
         wholeModel + "Priority-order not total.\n", true},
        // The folder computes constant doubles while compiling; its errors are the folded expression's.
        {"a folded division in an assignment",
         document("double d;", "", label("assignment", "d = 1.0/0.0"), plainSystem),
         "/nta/template[1]/transition[1]/label[1].\n1 5 1 12\nDivision by zero.\n"},
        {"a folded power on the second line of an assignment",
         document("double d;", "",
                  label("guard", "d &gt;= 0.0") + label("assignment", "d = 1.0,\nd = pow(0.0 - 8.0, 0.5)"),
                  plainSystem),
         "/nta/template[1]/transition[1]/label[2].\n2 5 2 23\nBad value for pow.\n"},
        {"a folded logarithm in an invariant",
         document("double d;", label("invariant", "d &lt;= ln(0.0)"), "", plainSystem),
         "/nta/template[1]/location[1]/label[1].\n1 6 1 13\nln of non-positive.\n"},
        {"a folded square root in a function body",
         document("double d;\nvoid f() {\n  d = sqrt(0.0 - 1.0);\n}", "", "", plainSystem),
         "/nta/declaration.\n3 7 3 22\nsqrt of negative.\n"},
        // A floating-point number standing alone is placed like any other expression.
        {"a floating-point number as an integer's initialiser", document("int v = 1.5;", "", "", plainSystem),
         "/nta/declaration.\n1 9 1 12\n$Invalid_initialiser.\n"},
        {"a floating-point number as a guard", document("", "", label("guard", "1.5"), plainSystem),
         "/nta/template[1]/transition[1]/label[1].\n1 1 1 4\n$Expression_of_type (double) "
         "$cannot_be_used_as_a_guard.\n"},
        // A parameter left free must be a bounded value; a reference is not, and is placed at its type.
        {"a free constant parameter", withParameters("const int k"),
         "/nta/template[1]/parameter.\n1 1 1 10\n" + unboundedFreeParameter},
        {"a free reference parameter", withParameters("int &amp;k"),
         "/nta/template[1]/parameter.\n1 1 1 4\n" + unboundedFreeParameter},
        {"a free reference parameter on the second line", withParameters("int[0,2] k,\nbool &amp;b"),
         "/nta/template[1]/parameter.\n2 1 2 5\n" + unboundedFreeParameter},
        // A negated double is computed when the code runs; the folder has turned the power of one half
        // into the square root that then fails, which stands for the pow call.
        {"a power of one half of a negative base",
         document("const double D = pow(-2.0, 0.5);", "", "", plainSystem),
         "/nta/declaration.\n1 18 1 31\nSqrt of negative number.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::optional<ScopedVariable> fullOrder;
        if (test.fullPriorityOrder) fullOrder.emplace("KALVEX_FORCE_FULL_PRIORITY_ORDER");
        const ServerRun run = runServerBinary("newXMLSystem2\n" + test.document + "\n.\nquit\n");
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("ok\n.\nok\nerror\n" + test.entry + ".\n0\n", run.output);
    }
}

}  // namespace
