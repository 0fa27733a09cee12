// The server's job: one query being checked. While the checker runs it writes progress lines ahead of
// the reply, about one a second, without looking at the clock for every explored state; the
// checkers' protocol complaints become protocol errors.
#ifndef KALVEX_SERVER_JOB_H
#define KALVEX_SERVER_JOB_H

#include <cstdint>
#include <ostream>

#include "explorer/abstract_job.h"
#include "explorer/statistics.h"
#include "foundation/base/memory_info.h"
#include "foundation/base/process_info.h"

class Job : public AbstractJob {
  public:
    // Progress lines go to `out`, which must outlive the job.
    Job(const property_t& property, std::ostream& out);

    bool done() override;
    // Counts the call; once the count passes the adapted interval, reads the figures and writes a
    // line when a whole second has passed since the last one.
    void progress() override;
    // Raises ProtocolError with the message.
    [[noreturn]] void error(const char* message) override;

    // Reads the memory and process figures for the next progress line.
    void readFigures();
    // Writes one progress line with the figures last read and flushes.
    void writeProgress();

  private:
    std::ostream& out;
    base::MemoryInfo memoryInfo;
    base::ProcessInfo processInfo;
    int64_t lastReportTime = 0;
    int32_t callsSinceCheck = 0;
    int32_t checkInterval = 0;
};

using JobHandle = base::Handle<Job>;

#endif
