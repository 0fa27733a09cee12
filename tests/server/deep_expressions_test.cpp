// Long operator chains, long lists and wide quantifiers through the real command loop: each is
// answered, or refused with an error reply, and the server goes on; none may exhaust the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "server/command_loop.h"
#include "server/server_commands.h"
#include "server/server_state.h"
#include "server/standard_stages.h"
#include "support/loaded_model.h"

namespace {

struct DeepExpressionsTest : testing::Test {
    static void SetUpTestSuite() {
        if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
            registerStandardStages(pipeline::standardStages());
    }

    ServerState state;
    std::string reply;

    // A fresh server for each request.
    int run(const std::string& request) {
        state.reset();
        std::istringstream in(request);
        std::ostringstream out;
        Session session{in, out, state};
        int status = runCommandLoop(session, serverCommands());
        reply = out.str();
        return status;
    }
};

// The first term, then the operator and a term again for each further one.
struct Chain {
    const char* name;
    const char* first;
    const char* next;
    const char* last;
};

std::string chainText(const Chain& chain, uint32_t terms) {
    std::string text = chain.first;
    for (uint32_t term = 1; term < terms; ++term)
        text += chain.next;
    return text + chain.last;
}

std::string escaped(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '&')
            result += "&amp;";
        else if (c == '<')
            result += "&lt;";
        else if (c == '>')
            result += "&gt;";
        else
            result += c;
    }
    return result;
}

std::string loadRequest(const std::string& declarations, const std::string& guard = "") {
    const std::string labels = guard.empty() ? "" : "<label kind=\"guard\">" + escaped(guard) + "</label>";
    return "newXMLSystem3\n" + modelDocument(declarations, "P = T(); system P;", labels) + "\n.\n";
}

std::string checkRequest(const std::string& query) {
    return "modelCheck\n" + query + "\n.\n";
}

const std::string declarations = "int v; int a[1]; clock x;";

// Each operator kind, in a query, an initialiser and a guard, as a chain far higher than the reader
// allows.
TEST_F(DeepExpressionsTest, ChainsOfEveryKindAreRefusedWithTheDepthErrorAndTheServerGoesOn) {
    const Chain chains[] = {
        {"sum", "1", "+1", " > 0"},
        {"product", "1", "*1", " > 0"},
        {"disjunction", "v == 0", "||v == 0", ""},
        {"conjunction", "v == 0", "&&v == 0", ""},
        {"equality", "1", "==1", ""},
        {"post-increment", "v", "++", " > 0"},
        {"index", "a", "[0]", " > 0"},
        {"difference", "v", " - v", " == 0"},
    };
    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.name);
        const std::string text = chainText(chain, 200000);

        EXPECT_EQ(0, run(loadRequest(declarations) + checkRequest("E<> " + text) + checkRequest("E<> P.b")));
        EXPECT_NE(std::string::npos, reply.find("error\n$memory_exhausted.\nok\nT\n.\n"))
            << reply.substr(0, 300);

        EXPECT_EQ(0, run(loadRequest(declarations + " int w = " + text + ";") + checkRequest("E<> P.b")));
        EXPECT_NE(std::string::npos, reply.find("$memory_exhausted")) << reply.substr(0, 300);
        EXPECT_NE(std::string::npos, reply.find("error\nNo system received.")) << reply.substr(0, 300);

        EXPECT_EQ(0, run(loadRequest(declarations, text) + checkRequest("E<> P.b")));
        EXPECT_NE(std::string::npos, reply.find("$memory_exhausted")) << reply.substr(0, 300);
        EXPECT_NE(std::string::npos, reply.find("error\nNo system received.")) << reply.substr(0, 300);
    }
}

// A sum of ones as long as the reader keeps is still checked to the right value everywhere.
TEST_F(DeepExpressionsTest, TheLongestSumThatFitsIsCheckedCorrectly) {
    const uint32_t terms = 1000;
    const std::string sum = chainText({"sum", "1", "+1", ""}, terms);
    const std::string total = std::to_string(terms);

    EXPECT_EQ(0, run(loadRequest(declarations) + checkRequest("E<> " + sum + " == " + total) +
                     checkRequest("E<> " + sum + " == " + total + " + 1")));
    EXPECT_NE(std::string::npos, reply.find("ok\nT\n.\n")) << reply;
    EXPECT_NE(std::string::npos, reply.find("ok\nF\n.\n")) << reply;

    EXPECT_EQ(0, run(loadRequest(declarations + " const int w = " + sum + ";") +
                     checkRequest("A[] w == " + total)));
    EXPECT_NE(std::string::npos, reply.find("ok\nT\n.\n")) << reply;

    EXPECT_EQ(0, run(loadRequest(declarations, sum + " == v + " + total) + checkRequest("E<> P.b")));
    EXPECT_NE(std::string::npos, reply.find("ok\nT\n.\n")) << reply;
    EXPECT_EQ(0, run(loadRequest(declarations, sum + " != v + " + total) + checkRequest("E<> P.b")));
    EXPECT_NE(std::string::npos, reply.find("ok\nF\n.\n")) << reply;
}

// Unrolled over 400,001 values, the conjunction and the disjunction stay shallow enough to build,
// evaluate and free.
TEST_F(DeepExpressionsTest, AQuantifierOverAWideRangeIsAnswered) {
    EXPECT_EQ(0, run(loadRequest(declarations) + checkRequest("E<> forall (q : int[0,400000]) deadlock") +
                     checkRequest("E<> exists (q : int[0,400000]) deadlock")));
    const std::string satisfied = "ok\nT\n.\n";
    const size_t first = reply.find(satisfied);
    ASSERT_NE(std::string::npos, first) << reply;
    EXPECT_NE(std::string::npos, reply.find(satisfied, first + satisfied.size())) << reply;
}

// A list of 150,000 elements (about 300 KB of text) wherever the reader builds one: walked, checked
// and freed without a frame per element. A wrong list is refused with an error reply, a right one is
// answered, and the server answers the next query.
TEST_F(DeepExpressionsTest, LongListsAreAnsweredOrRefusedAndTheServerGoesOn) {
    const uint32_t length = 150000;
    const std::string ones = chainText({"ones", "1", ",1", ""}, length);
    const std::string last = std::to_string(length - 1);
    const std::string setOfProcesses =
        "<nta><declaration>int v; int f(int a) { return a; } const int k[" + std::to_string(length) +
        "] = {" + ones +
        "};</declaration><template><name>P</name><parameter>const int[0,2] i</parameter>"
        "<location id=\"a\"><name>idle</name></location><init ref=\"a\"/></template>"
        "<system>system P;</system></nta>";
    const std::string instantiated =
        "<nta><template><name>P</name><parameter>const int[0,2] i</parameter><location id=\"a\"/>"
        "<init ref=\"a\"/></template><system>Q = P(" +
        ones + "); system Q;</system></nta>";
    const std::string loadSet = "newXMLSystem2\n" + setOfProcesses + "\n.\n";
    const std::string answered = checkRequest("E<> P(1).idle && k[" + last + "] == 1");
    const std::string satisfied = "ok\nT\n.\n";
    struct Case {
        const char* name;
        std::string request;
        const char* refusal;
    };
    const Case cases[] = {
        {"process set called with a long argument list",
         loadSet + checkRequest("E<> P(" + ones + ").idle") + answered, "$Wrong_number_of_arguments"},
        {"function called with a long argument list in a query",
         loadSet + checkRequest("E<> f(" + ones + ") == 1") + answered, "$Wrong_number_of_arguments"},
        {"long initialiser list", loadSet + answered, nullptr},
        {"function called with a long argument list in a guard",
         loadRequest("int v; int f(int a) { return a; }", "f(" + ones + ") == 1") + checkRequest("E<> P.b") +
             loadRequest(declarations) + checkRequest("E<> P.b"),
         "$Wrong_number_of_arguments"},
        {"template instantiated with a long argument list",
         "newXMLSystem2\n" + instantiated + "\n.\n" + loadRequest(declarations) + checkRequest("E<> P.b"),
         "$Too_many_arguments"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(0, run(entry.request));
        if (entry.refusal != nullptr) {
            EXPECT_NE(std::string::npos, reply.find(entry.refusal)) << reply.substr(0, 300);
        }
        EXPECT_NE(std::string::npos, reply.find(satisfied)) << reply.substr(0, 300);
        EXPECT_EQ(reply.find(satisfied), reply.rfind(satisfied)) << reply.substr(0, 300);
    }
}

}  // namespace
