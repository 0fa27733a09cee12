// Models and queries whose expansions cannot fit in the machine's memory are refused before anything
// of them is made, with an error that names the expansion at its place in the text; the model checker
// and the model stay usable. Expansions that fit, and wide conjunctions of clock constraints, are
// compiled and answered.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "explorer/property_kind.h"
#include "runtime/runtime_errors.h"
#include "support/loaded_model.h"
#include "support/query_job.h"
#include "support/server_session.h"

namespace {

const std::string refusal = "Too large to expand in the available memory: ";

// Far beyond any machine, so the refusals below do not depend on the one the tests run on.
constexpr uint64_t allowedGrowth = uint64_t{64} << 20;

uint64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// What follows the refusal's prefix, up to the figures in parentheses.
std::string namedExpansion(const std::string& message) {
    if (!message.starts_with(refusal)) return "not a refusal: " + message;
    return message.substr(refusal.size(), message.find(" (") - refusal.size());
}

// The text of the element at the diagnostic's span, the element being one line.
std::string coveredText(const Ardun::diagnostic_t& diagnostic, const std::string& element) {
    const auto start = static_cast<size_t>(diagnostic.startPosition - diagnostic.start.position);
    const auto end = static_cast<size_t>(diagnostic.endPosition - diagnostic.end.position);
    return start <= end && end <= element.size() ? element.substr(start, end - start) : "(outside)";
}

std::string selectLabel(const std::string& text) {
    return "<label kind=\"select\">" + text + "</label>";
}

std::string guardLabel(const std::string& text) {
    return "<label kind=\"guard\">" + text + "</label>";
}

// A template T with one parameter, one location and 64 edges from it to itself, instantiated as a
// process set.
std::string processSetDocument(const std::string& parameter) {
    std::string edges;
    for (int edge = 0; edge < 64; ++edge)
        edges += "<transition><source ref=\"a\"/><target ref=\"a\"/></transition>";
    return "<nta><declaration>clock x;</declaration><template><name>T</name><parameter>" + parameter +
           "</parameter><location id=\"a\"><name>a</name></location><init ref=\"a\"/>" + edges +
           "</template><system>system T;</system></nta>";
}

// An edge with a select into a branch point and one with a select out of it: each copy of the first
// is joined with each copy of the second.
std::string branchDocument(const std::string& incoming, const std::string& outgoing) {
    return "<nta><declaration>clock x;</declaration><template><name>T</name><location id=\"a\"><name>a</name>"
           "</location><location id=\"b\"><name>b</name></location><branchpoint id=\"bp\"/><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"bp\"/>" +
           selectLabel(incoming) + "</transition><transition><source ref=\"bp\"/><target ref=\"b\"/>" +
           selectLabel(outgoing) + "</transition></template><system>P = T(); system P;</system></nta>";
}

TEST(ExpansionLimits, ModelsWithExpansionsBeyondMemoryAreRejectedAtTheExpansion) {
    struct Case {
        std::string document;
        // The element of the document holding the expansion, its text, and the part the error covers.
        std::string path;
        std::string element;
        std::string covered;
        std::string named;
    };
    const std::string quantifier = "exists (q : int[0,2147483647]) q == 7";
    const std::string product =
        "forall (a : int[0,65535]) forall (b : int[0,65535]) forall (c : int[0,65535]) x >= a + b + c";
    const Case cases[] = {
        {modelDocument("clock x;", "P = T(); system P;", guardLabel(quantifier)),
         "/nta/template[1]/transition[1]/label[1]", quantifier, quantifier,
         "exists over q, 2147483648 values"},
        // Three quantifiers over 65536 values each multiply out to 2^48 bodies.
        {modelDocument("clock x;", "P = T(); system P;", guardLabel(product)),
         "/nta/template[1]/transition[1]/label[1]", product, product, "forall over a, 65536 values"},
        {modelDocument("clock x;", "P = T(); system P;", selectLabel("k : int[0,2147483647]")),
         "/nta/template[1]/transition[1]/label[1]", "k : int[0,2147483647]", "0,2147483647", "select k"},
        {modelDocument("clock x;", "P = T(); system P;", selectLabel("i : int[0,65535], j : int[1,65536]")),
         "/nta/template[1]/transition[1]/label[1]", "i : int[0,65535], j : int[1,65536]",
         "0,65535], j : int[1,65536", "select i, j"},
        // 65536 copies of each edge fit; their 2^32 pairs do not.
        {branchDocument("i : int[0,65535]", "j : int[0,65535]"), "/nta/template[1]/transition[2]/label[1]",
         "j : int[0,65535]", "0,65535", "select j"},
        {modelDocument("int a[2147483647];"), "/nta/declaration", "int a[2147483647];", "[2147483647]",
         "array a"},
        // An array's element arrays have no names of their own: the refusal names the array.
        {modelDocument("int a[2][2147483647];"), "/nta/declaration", "int a[2][2147483647];", "[2147483647]",
         "array a"},
        {modelDocument("struct { int b[2147483647]; } r;"), "/nta/declaration",
         "struct { int b[2147483647]; } r;", "[2147483647]", "array r.b"},
        {modelDocument("void f() { int big[2][2147483647]; }"), "/nta/declaration",
         "void f() { int big[2][2147483647]; }", "[2147483647]", "array big"},
        {modelDocument("typedef scalar[2147483647] S; S s;"), "/nta/declaration",
         "typedef scalar[2147483647] S; S s;", "S", "scalar set S"},
        {modelDocument("void f() { int big[2147483647]; }"), "/nta/declaration",
         "void f() { int big[2147483647]; }", "[2147483647]", "array big"},
        // As many processes as the location table holds, each with 64 edges.
        {processSetDocument("const int[0,16777215] i"), "/nta/template[1]/parameter",
         "const int[0,16777215] i", "const int[0,16777215]", "process set T"},
        {modelDocument("int v;", "P = T(); system P; gantt { G(i : int[0,2147483647]) : v == i -> 1; }"),
         "/nta/system", "P = T(); system P; gantt { G(i : int[0,2147483647]) : v == i -> 1; }",
         "0,2147483647", "gantt chart G"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.named);
        std::unique_ptr<Ardun::TimedAutomataSystem> document = readModel(test.document);
        ASSERT_FALSE(document->hasErrors()) << document->getErrors().front().message;
        const uint64_t peakBefore = peakResidentBytes();
        ModelCheckerHandle checker(new ModelChecker(document.get(), Options()));
        EXPECT_LT(peakResidentBytes() - peakBefore, allowedGrowth);
        ASSERT_EQ(document->getErrors().size(), 1u);
        const Ardun::diagnostic_t& error = document->getErrors().front();
        EXPECT_EQ(namedExpansion(error.message), test.named) << error.message;
        EXPECT_EQ(error.start.path, test.path);
        EXPECT_EQ(coveredText(error, test.element), test.covered);
    }
}

TEST(ExpansionLimits, QueriesWithExpansionsBeyondMemoryAreRefusedAndTheModelStays) {
    QueryModel model(
        modelDocument("int v; clock x;", "P = T(); system P;", "<label kind=\"assignment\">v = 1</label>"));
    struct Case {
        const char* query;
        const char* named;
    };
    const Case cases[] = {
        // Alone, the outer quantifier's 2^31 bodies take 64 GB, which a large machine has.
        {"E<> exists (q : int[0,2147483647]) exists (r : int[0,2147483647]) false",
         "exists over q, 2147483648 values"},
        {"A[] forall (q : int[0,2147483647]) x >= q", "forall over q, 2147483648 values"},
        {"E<> (sum (a : int[0,65535]) sum (b : int[0,65535]) sum (c : int[0,65535]) a) > 0",
         "sum over a, 65536 values"},
        {"E<> forall (a : int[0,65535]) forall (b : int[0,65535]) forall (c : int[0,65535]) "
         "forall (d : int[0,65535]) x >= a + b + c + d",
         "forall over a, 65536 values"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        std::unique_ptr<RecordingJob> refused = model.job(test.query);
        ASSERT_NE(refused, nullptr);
        const uint64_t peakBefore = peakResidentBytes();
        try {
            model.checker->run(*refused);
            ADD_FAILURE() << "not refused";
        } catch (const CompileError& error) {
            EXPECT_EQ(namedExpansion(error.what()), test.named) << error.what();
        }
        EXPECT_LT(peakResidentBytes() - peakBefore, allowedGrowth);

        std::unique_ptr<RecordingJob> next = model.job("E<> P.b && v == 1");
        model.checker->run(*next);
        EXPECT_EQ(next->getStatus(), statusSatisfied);
    }
}

TEST(ExpansionLimits, ProductsOfQuantifiersThatFitAreAnswered) {
    QueryModel model(
        modelDocument("int v; clock x;", "P = T(); system P;", "<label kind=\"assignment\">v = 1</label>"));
    struct Case {
        const char* query;
        JobStatus expected;
    };
    const Case cases[] = {
        {"E<> exists (a : int[0,99]) exists (b : int[0,99]) v == a + b + 1", statusSatisfied},
        {"A[] (sum (a : int[0,99]) sum (b : int[0,99]) v) <= 10000", statusSatisfied},
        {"E<> forall (a : int[0,99]) forall (b : int[0,99]) x >= a + b", statusSatisfied},
        {"A[] forall (a : int[0,99]) forall (b : int[0,99]) x >= a + b", statusNotSatisfied},
    };
    for (const Case& test : cases) {
        std::unique_ptr<RecordingJob> job = model.job(test.query);
        ASSERT_NE(job, nullptr);
        model.checker->run(*job);
        EXPECT_EQ(job->getStatus(), test.expected) << test.query;
    }
}

// Every value of the quantifier gives one clock constraint; joined one by one they took time
// quadratic in their number.
TEST(ExpansionLimits, AQuantifierOverManyClockBoundsIsAnsweredAsGuardAndAsQuery) {
    const std::string guard = "forall (k : int[0,20000]) x >= k";
    QueryModel model(modelDocument("clock x;", "P = T(); system P;", guardLabel(guard)));
    struct Case {
        const char* query;
        JobStatus expected;
    };
    const Case cases[] = {
        {"E<> P.b", statusSatisfied},
        {"A[] P.b imply x >= 20000", statusSatisfied},
        {"E<> forall (k : int[0,20000]) x >= k", statusSatisfied},
        {"A[] forall (k : int[0,20000]) x >= k", statusNotSatisfied},
        {"E<> P.a && forall (k : int[0,20000]) x >= k + 1", statusSatisfied},
    };
    for (const Case& test : cases) {
        std::unique_ptr<RecordingJob> job = model.job(test.query);
        ASSERT_NE(job, nullptr);
        model.checker->run(*job);
        EXPECT_EQ(job->getStatus(), test.expected) << test.query;
    }
}

// Bytes the process has mapped, from its status file.
uint64_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("VmSize:")) continue;
        uint64_t kilobytes = 0;
        std::istringstream(line.substr(7)) >> kilobytes;
        return kilobytes * 1024;
    }
    return 0;
}

// A machine with memory to spare, a server limited to 1 GB more than it has mapped: an array whose
// cells need some 5 GB is refused at once, at its declaration and by name, and the server goes on.
TEST(ExpansionLimits, TheServersAddressSpaceLimitBoundsTheExpansions) {
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = mappedBytes() + (uint64_t{1} << 30);
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        const SessionOutcome outcome = runServerSession(
            newModelRequest(modelDocument("int[0,1] a[20000000];")) + modelCheckRequest("E<> true") +
            newModelRequest(modelDocument("int[0,1] a[2000];")) + modelCheckRequest("E<> true"));
        const std::string& reply = outcome.reply;
        const size_t refused = reply.find("/nta/declaration.\n1 11 1 21\n" + refusal + "array a (");
        const size_t answered = reply.find("error\nNo system received.\n", refused);
        const bool loaded = reply.ends_with("ok\nT\n.\n-1 0 \n");
        if (outcome.status != 0 || refused == std::string::npos || answered == std::string::npos || !loaded) {
            fputs(reply.substr(0, 600).c_str(), stderr);
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
