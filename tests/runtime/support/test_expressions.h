// Expressions for tests of the network: a trivial expression with chosen read and write sets that
// logs its evaluations, standing in for compiled guards and updates.
#ifndef KALVEX_TESTS_RUNTIME_SUPPORT_TEST_EXPRESSIONS_H
#define KALVEX_TESTS_RUNTIME_SUPPORT_TEST_EXPRESSIONS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/expression.h"

class AccessExpression : public TrivialExpression {
  public:
    AccessExpression(IndexSet readSet, IndexSet writeSet, int32_t value = 1,
                     std::vector<std::string>* log = nullptr, std::string label = "")
        : value(value), log(log), label(std::move(label)) {
        reads = std::move(readSet);
        writes = std::move(writeSet);
    }

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState&) override {
        if (log != nullptr) log->push_back(label);
        return value;
    }

  private:
    int32_t value;
    std::vector<std::string>* log;
    std::string label;
};

inline ExpressionHandle readsAndWrites(Expression::IndexSet reads, Expression::IndexSet writes) {
    return ExpressionHandle(new AccessExpression(std::move(reads), std::move(writes)));
}

#endif
