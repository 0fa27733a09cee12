// Records, arrays, arrays of records and nested fields compared in symbolic queries, through the real
// server binary: every query kind, alone, negated, under quantifiers and beside clock constraints, on
// models with and without clocks. Such a comparison is decided by value and never taken for a clock
// constraint, except for arrays of clocks: these are equal where every pair of elements is, as clock
// constraints, in queries, guards and runs alike. Each answer follows from the model by hand, and the
// server keeps serving to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/server_process.h"

namespace {

struct Case {
    const char* query;
    // The reply after "ok": the verdict and the result lines.
    const char* answer;
    // A state text to start from (modelCheckFromState), or none for the initial state.
    const char* state = nullptr;
};

struct Model {
    const char* name;
    const char* document;
    std::vector<Case> cases;
};

// One location and no edges: the initial values hold for ever. r, s and the arrays u, w, ra, rb, o1,
// o2 are equal in pairs; t differs from r in a.
const char* const withoutClocks =
    "<nta><declaration>typedef struct { int[0,9] a; bool f; } rec_t;\n"
    "typedef struct { int[0,9] v[2]; rec_t in; } outer_t;\n"
    "rec_t r = {2, true}; rec_t s = {2, true}; rec_t t = {3, true};\n"
    "int[0,9] u[2] = {1, 2}; int[0,9] w[2] = {1, 2};\n"
    "rec_t ra[2] = {{1, false}, {2, true}}; rec_t rb[2] = {{1, false}, {2, true}};\n"
    "outer_t o1 = {{1, 2}, {2, true}}; outer_t o2 = {{1, 2}, {2, true}};</declaration>"
    "<template><name>T</name><location id=\"a\"><name>start</name></location><init ref=\"a\"/></template>"
    "<system>P = T(); system P;</system></nta>";

// The variables of withoutClocks with s = t, w[1] = 5, rb[0].f true and o2.in.f false.
const char* const changedValues = "0 \n.\n.\n2 1 3 1 3 1 1 2 1 5 1 0 2 1 1 1 2 1 1 2 2 1 1 2 2 0 \n.\n";

// The invariant forces the only edge between times 1 and 2; it copies r into s (zero until then),
// changes a nested field of o1 and a field of an element of rb. l1 lets time pass up to 3.
const char* const withAClock =
    "<nta><declaration>typedef struct { int[0,9] a; bool f; } rec_t;\n"
    "typedef struct { int[0,9] v[2]; rec_t in; } outer_t;\n"
    "clock x;\n"
    "rec_t r = {2, true}; rec_t s;\n"
    "int[0,9] u[2] = {1, 2}; int[0,9] w[2] = {1, 2};\n"
    "rec_t ra[2] = {{1, false}, {2, true}}; rec_t rb[2] = {{1, false}, {2, true}};\n"
    "outer_t o1 = {{1, 2}, {2, true}}; outer_t o2 = {{1, 2}, {2, true}};</declaration>"
    "<template><name>T</name>"
    "<location id=\"a\"><name>l0</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<location id=\"b\"><name>l1</name><label kind=\"invariant\">x &lt;= 3</label></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
    "<label kind=\"guard\">x &gt;= 1</label>"
    "<label kind=\"assignment\">s = r, o1.in.a = 5, rb[1].f = false</label></transition></template>"
    "<system>P = T(); system P;</system></nta>";

// withAClock after its edge, at x <= 2, and before it with w[1] = 3 and o1.v[0] = 2.
const char* const afterTheEdge = "1 \n.\n1 0 4\n.\n.\n2 1 2 1 1 2 2 1 1 0 2 1 1 0 2 0 1 2 5 1 1 2 2 1 \n.\n";
const char* const beforeTheEdge = "0 \n.\n.\n2 1 0 0 1 2 1 3 1 0 2 1 1 0 2 1 2 2 2 1 1 2 2 1 \n.\n";

// A record with an array field, changed in place and then copied whole on the way to done.
const char* const copiedOnAnEdge =
    "<nta><declaration>typedef struct { int[0,9] a; bool f; int[0,9] v[3]; } rec_t;\n"
    "rec_t r = {2, true, {1, 2, 3}}; rec_t s;\n"
    "int m[2][3] = {{1, 2, 3}, {1, 2, 3}};</declaration>"
    "<template><name>T</name><location id=\"a\"><name>start</name></location>"
    "<location id=\"b\"><name>mid</name></location><location id=\"c\"><name>done</name></location>"
    "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
    "<label kind=\"assignment\">r.v[1] = 7, r.f = false, m[1][2] = 4</label></transition>"
    "<transition><source ref=\"b\"/><target ref=\"c\"/><label kind=\"assignment\">s = r</label>"
    "</transition></template><system>P = T(); system P;</system></nta>";

// Arrays of clocks: on the way to A, xs[0] and cs[1][0] are reset after time 1, so xs and ys, cs and
// ds differ there for ever (and B, guarded by xs == ys, is never reached); on the way to C, elements
// of both arrays are reset together and stay equal, so D is reached. `leafInvariant` bounds A, B and
// D, which no edge ever leaves: a run that enters one of them is time-locked there, so the runs take
// the model without it.
std::string clockArrays(const std::string& leafInvariant) {
    const auto location = [](const char* id, const char* name, const std::string& invariant) {
        std::string text = std::string("<location id=\"") + id + "\"><name>" + name + "</name>";
        if (!invariant.empty()) text += "<label kind=\"invariant\">" + invariant + "</label>";
        return text + "</location>";
    };
    return "<nta><declaration>const int N = 2;\n"
           "clock xs[N], ys[N];\n"
           "clock cs[2][2], ds[2][2];</declaration>"
           "<template><name>T</name>" +
           location("a", "l0", "xs[0] &lt;= 3") + location("b", "A", leafInvariant) +
           location("c", "B", leafInvariant) + location("d", "C", "ys[0] &lt;= 5") +
           location("e", "D", leafInvariant) +
           "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
           "<label kind=\"guard\">xs[0] &gt;= 1</label>"
           "<label kind=\"assignment\">xs[0] = 0, cs[1][0] = 0</label></transition>"
           "<transition><source ref=\"b\"/><target ref=\"c\"/><label kind=\"guard\">xs == "
           "ys</label></transition>"
           "<transition><source ref=\"a\"/><target ref=\"d\"/>"
           "<label kind=\"assignment\">xs[1] = 0, ys[1] = 0, cs[0][1] = 0, ds[0][1] = 0</label></transition>"
           "<transition><source ref=\"d\"/><target ref=\"e\"/>"
           "<label kind=\"guard\">cs == ds &amp;&amp; xs == ys</label></transition></template>"
           "<system>P = T(); system P;</system></nta>";
}

// clockArrays at l0 with xs[0] = 0 and xs[1], ys[0], ys[1] at 2.
const char* const clocksApart =
    "0 \n.\n1 0 0\n.\n3 0 4\n.\n0 3 -4\n.\n2 3 0\n.\n3 2 0\n.\n4 3 0\n.\n3 4 0\n.\n.\n\n.\n";

std::string requestOf(const Case& test) {
    if (test.state == nullptr) return std::string("modelCheck\n") + test.query + "\n.\n";
    return std::string("modelCheckFromState\n") + test.state + test.query + "\n.\n";
}

// Where the next reply starts: its line "ok" or "error".
size_t nextReply(const std::string& output, size_t position) {
    return std::min(output.find("\nok\n", position), output.find("\nerror\n", position));
}

void expectAnswers(const Model& model) {
    SCOPED_TRACE(model.name);
    std::string request = std::string("newXMLSystem3\n") + model.document + "\n.\n";
    for (const Case& test : model.cases)
        request += requestOf(test);
    const ServerRun run = runServerBinary(request + "version\n");
    EXPECT_EQ(0, run.status);
    size_t position = run.output.find("\n0\n.\n");
    ASSERT_NE(std::string::npos, position) << run.output.substr(0, 400);
    for (const Case& test : model.cases) {
        SCOPED_TRACE(std::string(test.query) + (test.state == nullptr ? "" : " from a state"));
        const size_t found = nextReply(run.output, position + 1);
        ASSERT_NE(std::string::npos, found) << "no reply";
        const std::string expected = std::string("\nok\n") + test.answer;
        EXPECT_EQ(expected, run.output.substr(found, expected.size())) << run.output.substr(found, 200);
        position = found;
    }
    EXPECT_NE(std::string::npos, run.output.find("Kalvex version", position));
}

TEST(CompositeComparisons, RecordsAndArraysAreComparedByValueInEveryQueryKind) {
    const std::string clockArraysBounded = clockArrays("ys[0] &lt;= 5");
    const std::string clockArraysInRuns = clockArrays("");
    const std::vector<Model> models = {
        {"without clocks",
         withoutClocks,
         {
             {"A[] s == r", "T\n."},
             {"E<> s != r", "F\n."},
             {"A[] u == w", "T\n."},
             {"E<> u != w", "F\n."},
             {"A[] !(s != r)", "T\n."},
             {"E<> not (u == w)", "F\n."},
             {"A[] ra == rb", "T\n."},
             {"E<> ra[0] == rb[1]", "F\n."},
             {"A[] o1.in == o2.in && o1.v == o2.v && o1 == o2", "T\n."},
             {"E<> o1.in != r", "F\n."},
             {"E<> s == t", "F\n."},
             {"A[] forall (i : int[0,1]) ra[i] == rb[i]", "T\n."},
             {"E<> exists (i : int[0,1]) ra[i] != rb[i]", "F\n."},
             {"E[] s == r", "T\n."},
             {"E[] s != r", "F\n."},
             {"A<> u == w", "T\n."},
             {"A<> s == t", "F\n."},
             {"P.start --> o1 == o2", "T\n."},
             {"P.start --> s == t", "F\n."},
             {"sup{s == r}: u[0]", "T\nM sup{s == r}:\nu[0] <= 1\n\\\n."},
             {"inf{u == w}: u[1]", "T\nM inf{u == w}:\nu[1] >= 2\n\\\n."},
             {"E<>* s != r", "F\n."},
             {"A[]* u == w", "T\n."},
             {"A[] s == t && s != r", "T\n.", changedValues},
             {"E<> u == w", "F\n.", changedValues},
             {"E<> ra == rb || o1.in == o2.in", "F\n.", changedValues},
             {"A[] o1.v == o2.v && o1 != o2", "T\n.", changedValues},
         }},
        {"with a clock",
         withAClock,
         {
             {"A[] u == w", "T\n."},
             {"E<> u != w", "F\n."},
             {"A[] P.l1 imply s == r", "T\n."},
             {"E<> P.l1 && s != r", "F\n."},
             {"A[] P.l0 imply s != r", "T\n."},
             {"E[] o1 == o2", "F\n."},
             {"E[] !(o1.in != o2.in)", "F\n."},
             {"P.l0 --> o1 != o2", "T\n."},
             {"A<> ra != rb", "T\n."},
             {"E<> x > 1 && o1 != o2", "T\n."},
             {"E<> x < 1 && o1 != o2", "F\n."},
             {"A[] x > 2 imply o1.in != o2.in && o1.v == o2.v", "T\n."},
             {"E<> s == r && x < 1", "F\n."},
             {"A[] forall (i : int[0,1]) ra[i] == rb[i] || x >= 1", "T\n."},
             {"E<> exists (i : int[0,1]) ra[i] != rb[i] && x < 1", "F\n."},
             {"sup{o1 != o2}: x", "T\nM sup{o1 != o2}:\nx <= 3\n\\\n."},
             {"inf{o1 != o2}: x", "T\nM inf{o1 != o2}:\nx >= 1\n\\\n."},
             {"sup{s == r}: o1.in.a", "T\nM sup{s == r}:\no1..in..a <= 5\n\\\n."},
             {"E<>* o1 != o2", "T\n."},
             {"A[]* s != r", "F\n."},
             {"A[] s == r && o1 != o2 && ra != rb", "T\n.", afterTheEdge},
             {"E<> s != r || o1 == o2", "F\n.", afterTheEdge},
             {"E<> u == w", "F\n.", beforeTheEdge},
             {"A[] u != w && (P.l1 imply o1 != o2)", "T\n.", beforeTheEdge},
             {"E<> o1.v == o2.v", "F\n.", beforeTheEdge},
         }},
        {"copied on an edge",
         copiedOnAnEdge,
         {
             {"A[] P.done imply s == r", "T\n."},
             {"E<> P.done && s != r", "F\n."},
             {"A[] P.mid imply s != r && s.v != r.v", "T\n."},
             {"E<> P.done && s.v[1] == 7 && s.v == r.v", "T\n."},
             {"E<> m[0] != m[1]", "T\n."},
             {"A[] P.start imply m[0] == m[1]", "T\n."},
             {"E[] s != r", "T\n."},
             {"A<> s == r", "F\n."},
         }},
        {"arrays of clocks",
         clockArraysBounded.c_str(),
         {
             {"A[] xs == ys", "F\n."},
             {"E<> xs != ys", "T\n."},
             {"A[] (P.C || P.D) imply xs == ys && cs == ds", "T\n."},
             {"E<> P.B", "F\n."},
             {"E<> P.D", "T\n."},
             {"A[] P.A imply xs != ys && xs[1] == ys[1]", "T\n."},
             {"E<> P.A && !(xs != ys)", "F\n."},
             {"A[] cs[0] == ds[0]", "T\n."},
             {"A[] P.A imply cs != ds && cs[1] != ds[1] && cs[1][1] == ds[1][1]", "T\n."},
             {"A[] forall (i : int[0,1]) cs[i] == ds[i] || P.A", "T\n."},
             {"E<> exists (i : int[0,1]) cs[i] != ds[i] && P.C", "F\n."},
             {"E[] xs == ys", "T\n."},
             {"A<> xs != ys", "F\n."},
             {"P.l0 --> P.D || xs != ys", "T\n."},
             {"P.C --> xs != ys", "F\n."},
             {"sup{xs != ys}: ys[0]", "T\nM sup{xs != ys}:\nys[0] <= 5\n\\\n."},
             {"inf{xs != ys}: ys[0]", "T\nM inf{xs != ys}:\nys[0] >= 1\n\\\n."},
             {"sup{xs == ys}: xs[0]", "T\nM sup{xs == ys}:\nxs[0] <= 5\n\\\n."},
             {"E<>* xs != ys", "T\n."},
             {"A[]* P.D imply xs == ys", "T\n."},
             {"A[] xs != ys", "T\n.", clocksApart},
             {"E<> P.D || xs == ys", "F\n.", clocksApart},
             {"E<> P.C && xs[1] == ys[1] && xs[1] != ys[0]", "T\n.", clocksApart},
         }},
        {"arrays of clocks in runs",
         clockArraysInRuns.c_str(),
         {
             // About a third of the runs go to A.
             {"Pr[<=4](<> xs != ys) >= 0.1", "T\n"},
             {"Pr[<=4](<> xs != ys) <= 0.6", "T\n"},
             {"Pr[<=4](<> P.D) >= 0.1", "T\n"},
             {"Pr[<=4](<> P.B) <= 0.05", "T\n"},
         }},
    };
    for (const Model& model : models)
        expectAnswers(model);
}

// Where a comparison of clocks cannot be a clock constraint of the kind the place takes, the model is
// refused with one error at the comparison, and the server goes on serving.
TEST(CompositeComparisons, ClockComparisonsOutsideConstraintsAreRefusedWhereTheyStand) {
    struct Refusal {
        const char* declarations;
        const char* invariant;
        const char* guard;
        const char* update;
        // The error's path, span and message.
        const char* error;
    };
    const std::vector<Refusal> refusals = {
        {"", "", "xs != ys", "",
         "/nta/template[1]/transition[1]/label[1].\n1 1 1 9\n"
         "$Expression_of_type (constraint) $cannot_be_used_as_a_guard."},
        {"", "", "x != y", "",
         "/nta/template[1]/transition[1]/label[1].\n1 1 1 7\n"
         "$Expression_of_type (constraint) $cannot_be_used_as_a_guard."},
        {"", "xs == ys", "", "",
         "/nta/template[1]/location[1]/label[1].\n1 1 1 9\n"
         "$Expression_of_type (guard) $cannot_be_used_as_an_invariant."},
        {"", "", "", "b = xs != ys",
         "/nta/template[1]/transition[1]/label[2].\n1 1 1 13\n$Incompatible_types."},
        {"bool f() { return xs == ys; }", "", "", "b = f()",
         "/nta/declaration.\n2 19 2 27\n$Incompatible_argument."},
        {"", "", "xs == zs", "", "/nta/template[1]/transition[1]/label[1].\n1 1 1 9\n$Type_error."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        const std::string document =
            std::string("<nta><declaration>clock x, y, xs[2], ys[2], zs[3]; bool b;\n") +
            refusal.declarations +
            "</declaration><template><name>T</name><location id=\"a\"><name>l0</name>"
            "<label kind=\"invariant\">" +
            refusal.invariant +
            "</label></location>"
            "<location id=\"b\"><name>l1</name></location><init ref=\"a\"/>"
            "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">" +
            refusal.guard + "</label><label kind=\"assignment\">" + refusal.update +
            "</label></transition></template>"
            "<system>P = T(); system P;</system></nta>";
        const ServerRun run = runServerBinary("newXMLSystem3\n" + document + "\n.\nversion\n");
        EXPECT_EQ(0, run.status);
        const std::string expected = std::string("\nok\nerror\n") + refusal.error + "\n.\n";
        EXPECT_NE(std::string::npos, run.output.find(expected)) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Kalvex version")) << run.output;
    }
}

}  // namespace
