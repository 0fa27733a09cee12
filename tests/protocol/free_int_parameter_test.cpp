// A template left on the system line with a plain `int` parameter by value is one process per value of
// the whole int range, each with its own variable; the load description is too long for a transcript.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/server_process.h"

namespace {

const std::string document =
    "<nta><declaration>int v;</declaration><template><name>T</name><parameter>int k</parameter>"
    "<location id=\"a\"><name>l0</name></location><init ref=\"a\"/></template>"
    "<system>system T;</system></nta>";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> split;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        split.push_back(line);
    return split;
}

TEST(FreeIntParameter, ExpandsOverTheWholeIntRange) {
    const ServerRun run = runServerBinary("newXMLSystem2\n" + document + "\n.\nquit\n");
    EXPECT_EQ(0, run.status);
    const std::vector<std::string> reply = lines(run.output);
    // Greeting, load reply, warnings end, loaded flag, the variables, the clocks, the first process.
    ASSERT_GE(reply.size(), 10U) << run.output;
    ASSERT_EQ((std::vector<std::string>{"ok", ".", "ok", ".", "1"}),
              std::vector<std::string>(reply.begin(), reply.begin() + 5));
    const std::string& variables = reply[5];
    EXPECT_TRUE(variables.starts_with("v T(-32767).k T(-32766).k ")) << variables.substr(0, 80);
    EXPECT_TRUE(variables.ends_with(" T(32766).k T(32767).k "));

    // After the clocks, each process is its name, its template, its parameter and value, and ".".
    std::vector<std::string> processes;
    for (size_t i = 9; i + 4 < reply.size() && reply[i] != "."; i += 5) {
        ASSERT_EQ("T", reply[i + 1]) << reply[i];
        ASSERT_EQ("k", reply[i + 2]) << reply[i];
        processes.push_back(reply[i]);
    }
    ASSERT_EQ(65535U, processes.size());
    EXPECT_EQ("T(-32767)", processes.front());
    EXPECT_EQ("T(0)", processes[32767]);
    EXPECT_EQ("T(32767)", processes.back());
    EXPECT_EQ((std::vector<std::string>{"T(32767)", "T", "k", "32767.", ".", ".", "0", "."}),
              std::vector<std::string>(reply.end() - 8, reply.end()));
}

}  // namespace
