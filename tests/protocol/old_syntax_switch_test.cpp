// KALVEX_OLD_SYNTAX, read at start-up, switches how the server reads model text, not query text.
#include <gtest/gtest.h>

#include <string>

#include "support/scoped_variable.h"
#include "support/server_process.h"

namespace {

// A template P with one location a and a self-loop with the guard and update given.
std::string document(const std::string& declarations, const std::string& guard, const std::string& update) {
    // The pieces go into the XML unchanged, so callers write `<`, `>` and `&` in a guard as
    // entities.
    return "<nta><declaration>" + declarations +
           "</declaration><template><name>P</name><location id=\"a\"><name>a</name></location>"
           "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">" +
           guard + "</label><label kind=\"assignment\">" + update +
           "</label></transition></template><system>system P;</system></nta>";
}

// Both models mean the same: N is 2, and the loop can be taken while x lies from 2 to 3 and resets
// x. They differ in the untyped constant, the comma for `&&`, `=<` for `<=` and `:=` for `=`.
const std::string oldModel = document("clock x; const N 2;", "x &gt;= N, x =&lt; 3", "x := 0");
const std::string newModel = document("clock x; const int N = 2;", "x &gt;= N &amp;&amp; x &lt;= 3", "x = 0");

const std::string loaded = "ok\n.\n1\n\n.\nt(0) x \n.\nP\nP\n.\n.\n0\n.\n";
// The reachability query answers; `=<` is no operator of a query under either syntax.
const std::string queries = "ok\nT\n.\n-1 0 \nerror\n$Unknown_symbol.\n";

ServerRun load(const std::string& model) {
    return runServerBinary("newXMLSystem2\n" + model +
                           "\n.\nmodelCheck\nE<> P.a && x > 2\n.\nmodelCheck\nE<> x =< 2\n.\nquit\n");
}

TEST(OldSyntaxSwitch, ReadsModelsInTheOldSyntaxAndQueriesAsEver) {
    // Must be set before load starts a server, and has to live through both runs below.
    ScopedVariable oldSyntax("KALVEX_OLD_SYNTAX");
    EXPECT_EQ("ok\n.\n" + loaded + queries, load(oldModel).output);
    // Columns count from 1 and the end is exclusive: `int` fills columns 16 to 18 of the
    // declaration, hence 16 to 19. The failed declaration leaves N unknown, so the guard's N at
    // column 6 is reported as well.
    EXPECT_EQ(
        "ok\n.\nok\n"
        "error\n/nta/declaration.\n1 16 1 19\n$syntax_error: $unexpected T_INT.\n"
        "error\n/nta/template[1]/transition[1]/label[1].\n1 6 1 7\n$Unknown_identifier: N.\n"
        ".\n0\nerror\nNo system received.\nerror\nNo system received.\n",
        load(newModel).output);
}

TEST(OldSyntaxSwitch, WithoutItTheOldSyntaxIsRefused) {
    const ServerRun oldRun = load(oldModel);
    const ServerRun newRun = load(newModel);
    // The guard is reported twice: for the undeclared N at column 6 and for the comma at column 7.
    // The `=<` after the comma draws no error of its own.
    EXPECT_EQ(
        "ok\n.\nok\n"
        "error\n/nta/declaration.\n1 16 1 17\n$syntax_error: $unexpected T_ID.\n"
        "error\n/nta/template[1]/transition[1]/label[1].\n1 6 1 7\n$Unknown_identifier: N.\n"
        "error\n/nta/template[1]/transition[1]/label[1].\n1 7 1 8\n"
        "$syntax_error: $unexpected ',', $expecting $end.\n"
        ".\n0\nerror\nNo system received.\nerror\nNo system received.\n",
        oldRun.output);
    EXPECT_EQ("ok\n.\n" + loaded + queries, newRun.output);
}

}  // namespace
