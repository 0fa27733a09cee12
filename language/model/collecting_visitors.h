// Visitors that collect what a statement tree writes or reads.
//
// Walking a function body with one of them (accept on the body block) gathers the symbols its
// expressions may write, or read, the initialisers of its local variables included. The type checker
// fills a function record's changes and depends sets this way.
#ifndef KALVEX_LANGUAGE_MODEL_COLLECTING_VISITORS_H
#define KALVEX_LANGUAGE_MODEL_COLLECTING_VISITORS_H

#include "language/model/statement_visitor.h"

#include <set>

namespace Ardun {

class CollectChangesVisitor : public ExpressionVisitor {
  public:
    explicit CollectChangesVisitor(std::set<ident_t>& changes) : changes(changes) {}
    void visitExpression(expression_t expression) override { expression.collectChanges(changes); }

  private:
    std::set<ident_t>& changes;
};

class CollectDependenciesVisitor : public ExpressionVisitor {
  public:
    explicit CollectDependenciesVisitor(std::set<ident_t>& dependencies) : dependencies(dependencies) {}
    void visitExpression(expression_t expression) override {
        expression.collectDependencies(dependencies, false);
    }

  private:
    std::set<ident_t>& dependencies;
};

}  // namespace Ardun

#endif
