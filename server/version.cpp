/*
 * Joins fixed texts and the release constant into a banner, and sends it escaped after a plain
 * status line.
 */
#include "server/version.h"

#include "server/reply_writer.h"

namespace {

constexpr const char* edition = "(Development)";
constexpr const char* release = KALVEX_RELEASE;
constexpr const char* releaseMonth = "December";
constexpr const char* releaseYear = "2026";

}  // namespace

std::string versionBanner() {
    // Converting the first operand to a string makes each + a concatenation.
    return std::string(edition) + " Kalvex version " + release + ", " + releaseMonth + " " + releaseYear +
           " -- server.";
}

void handleVersion(Session& session) {
    writeText(session.out, "ok\n");
    writeEscaped(session.out, versionBanner());
}
