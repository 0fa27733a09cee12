/*
 * Drives the command loop with strings in place of a client connection. The request helpers build
 * the input, runServerSession feeds it to a fresh state and collects the whole output, and the
 * reply helpers pick lines and numbers out of that output. expectAnswers joins these steps for a
 * list of queries on one model.
 */
#include "support/server_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "server/command_loop.h"
#include "server/server_commands.h"
#include "server/server_state.h"
#include "server/standard_stages.h"

SessionOutcome runServerSession(const std::string& request) {
    if (pipeline::standardStages().getFactory("reachability-filter") == nullptr)
        registerStandardStages(pipeline::standardStages());
    ServerState state;
    state.options.setStatisticalDefaults();
    std::istringstream in(request);
    std::ostringstream out;
    Session session{in, out, state};
    const int status = runCommandLoop(session, serverCommands());
    return {status, out.str()};
}

std::string newModelRequest(const std::string& document) {
    return "newXMLSystem3\n" + document + "\n.\n";
}

std::string modelCheckRequest(const std::string& query) {
    return "modelCheck\n" + query + "\n.\n";
}

std::string replyLine(const std::string& reply, const std::string& prefix) {
    // The leading newline ties the prefix to the start of a line, so the very first line of the
    // reply is not found.
    const size_t start = reply.find("\n" + prefix);
    if (start == std::string::npos) return "";
    const size_t from = start + 1 + prefix.size();
    const std::string line = reply.substr(from, reply.find('\n', from) - from);
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
        plain += line[i];
        // Skips the second dot of each pair, so "0..05" becomes "0.05" while a single dot stays.
        if (line[i] == '.' && i + 1 < line.size() && line[i + 1] == '.') ++i;
    }
    return plain;
}

std::optional<Interval> replyInterval(const std::string& reply) {
    const std::string interval = replyLine(reply, "R [");
    char* end = nullptr;
    const double lower = std::strtod(interval.c_str(), &end);
    // For "0.02,0.11]" the first strtod stops at the comma and the second at the bracket. An empty
    // line, or a number without a comma after it, gives no interval.
    if (end == interval.c_str() || *end != ',') return std::nullopt;
    return Interval{lower, std::strtod(end + 1, nullptr)};
}

void expectAnswers(const std::string& document, const std::string& requests,
                   const std::vector<QueryAnswer>& cases) {
    std::string request = newModelRequest(document);
    for (const QueryAnswer& test : cases)
        request += requests.empty() ? modelCheckRequest(test.query) : requests + test.query + "\n.\n";
    const SessionOutcome outcome = runServerSession(request + "version\n");
    EXPECT_EQ(0, outcome.status);
    // Finds the end of the reply to the model. The search for "ok" starts here rather than behind
    // the match, because the match's last newline may be the one before the first "ok".
    size_t position = outcome.reply.find("\n0\n.\n");
    ASSERT_NE(std::string::npos, position) << outcome.reply.substr(0, 400);
    for (const QueryAnswer& test : cases) {
        SCOPED_TRACE(test.query);
        const std::string expected = std::string("\nok\n") + test.answer;
        // Only the beginning of each reply is compared, so an answer may leave out later lines.
        const size_t found = outcome.reply.find("\nok\n", position);
        ASSERT_NE(std::string::npos, found);
        EXPECT_EQ(expected, outcome.reply.substr(found, expected.size())) << outcome.reply.substr(found, 200);
        // One past the match, so that the next query cannot find the same "ok" again.
        position = found + 1;
    }
    // The version request was sent last; its reply shows that the loop was still serving after the
    // queries.
    EXPECT_NE(std::string::npos, outcome.reply.find("version", position));
}
