// One whole client session through the real command loop: a fresh server state with the server's
// statistical defaults reads the request text and writes its replies.
#ifndef KALVEX_TESTS_SERVER_SUPPORT_SERVER_SESSION_H
#define KALVEX_TESTS_SERVER_SUPPORT_SERVER_SESSION_H

#include <optional>
#include <string>
#include <vector>

struct SessionOutcome {
    int status;
    std::string reply;
};

SessionOutcome runServerSession(const std::string& request);

// Request texts: loading a document with newXMLSystem3, and checking one query.
std::string newModelRequest(const std::string& document);
std::string modelCheckRequest(const std::string& query);

// The reply line that starts with `prefix`, unescaped ("0..95" is 0.95), without its prefix; empty
// when there is none.
std::string replyLine(const std::string& reply, const std::string& prefix);

// The interval of an estimate's line "R [lower,upper]"; empty when the reply has none.
struct Interval {
    double lower;
    double upper;
};
std::optional<Interval> replyInterval(const std::string& reply);

struct QueryAnswer {
    const char* query;
    // The reply after "ok": the verdict and the result lines.
    const char* answer;
};

// Loads the document, sends each query (after `requests`, a command and its options, or as a
// modelCheck when empty) in one session, and expects the answers in order and the session to go on.
void expectAnswers(const std::string& document, const std::string& requests,
                   const std::vector<QueryAnswer>& cases);

#endif
