// One verification request as the checkers see it: the kind of its property, the run-time
// expressions compiled from it (with the source expression of each), its status and its statistics.
//
// The checkers receive the job through "verifier:JOB" and read its expressions; the server's job
// derives from it and reports progress and errors.
#ifndef KALVEX_EXPLORER_ABSTRACT_JOB_H
#define KALVEX_EXPLORER_ABSTRACT_JOB_H

#include <cstdint>
#include <utility>
#include <vector>

#include "explorer/property_kind.h"
#include "explorer/statistics.h"
#include "foundation/base/object.h"
#include "language/model/expression.h"
#include "runtime/expression.h"

class AbstractJob : public base::Object {
  public:
    explicit AbstractJob(PropertyKind kind);

    // True when the job has finished.
    virtual bool done() = 0;
    virtual void setStatus(int32_t value) { status = value; }
    // Called for every state a progress stage passes.
    virtual void progress() = 0;
    virtual void error(const char* message) = 0;

    // Appends a compiled expression with the expression it was compiled from.
    void addExpression(Ardun::expression_t source, ExpressionHandle compiled);
    int32_t getExpressionCount() const noexcept { return static_cast<int32_t>(expressions.size()); }
    // The i-th compiled expression, or a new constant true beyond the list.
    ExpressionHandle getExpression(int32_t i) const;

    PropertyKind getKind() const noexcept { return kind; }
    int32_t getStatus() const noexcept { return status; }
    DefaultStatisticsCollector& getStatistics() noexcept { return *statistics; }

  private:
    PropertyKind kind;
    int32_t status = 0;
    base::Handle<DefaultStatisticsCollector> statistics;
    std::vector<std::pair<Ardun::expression_t, ExpressionHandle>> expressions;
};

#endif
