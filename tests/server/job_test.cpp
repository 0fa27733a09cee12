#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "server/job.h"
#include "server/protocol_errors.h"

namespace {

class FixedLoad : public StatisticsProvider {
  public:
    explicit FixedLoad(int32_t load) : load(load) {}
    int32_t getStatistic(int32_t) override { return load; }

  private:
    int32_t load;
};

JobHandle newJob(std::ostream& out) {
    return JobHandle(new Job(property_t{0, 0, kindReachable, Ardun::expression_t()}, out));
}

// The load of a progress line, after checking its shape: "progress", then ten numbers and " .".
std::string loadOf(const std::string& line) {
    EXPECT_TRUE(line.starts_with("progress\n")) << line;
    EXPECT_TRUE(line.ends_with(" .\n")) << line;
    EXPECT_EQ(10, std::count(line.begin(), line.end(), ' ')) << line;
    const std::string figures = line.substr(9);
    return figures.substr(0, figures.find(' '));
}

TEST(Job, TheFirstProgressCallOnlyCountsAndTheSecondWritesALineAtOnce) {
    std::ostringstream out;
    JobHandle job = newJob(out);
    job->progress();
    EXPECT_EQ("", out.str());
    job->progress();
    EXPECT_EQ("0", loadOf(out.str()));
}

TEST(Job, EachLineAsksTheLoadOfTheSearchRegisteredThen) {
    // A supremum runs one search after another within one job: each line must ask the list that is
    // registered when it is written, never one that is gone.
    std::ostringstream out;
    JobHandle job = newJob(out);
    job->writeProgress();
    EXPECT_EQ("0", loadOf(out.str()));
    for (const int32_t load : {42, 7}) {
        auto provider = std::make_unique<FixedLoad>(load);
        job->getStatistics().addStatistic({2, provider.get(), "Passed/Waiting set", "Load", "states"});
        out.str("");
        job->writeProgress();
        EXPECT_EQ(std::to_string(load), loadOf(out.str()));
        job->getStatistics().removeProvider(provider.get());
    }
    out.str("");
    job->writeProgress();
    EXPECT_EQ("0", loadOf(out.str()));
}

TEST(Job, ACheckersComplaintBecomesAProtocolErrorWithItsTextKept) {
    std::ostringstream out;
    JobHandle job = newJob(out);
    try {
        job->error("$Cannot_use %s %d here");
        FAIL() << "no exception";
    } catch (const ProtocolError& error) {
        EXPECT_STREQ("$Cannot_use %s %d here", error.what());
    }
}

}  // namespace
