// A model of bench/models loaded, checked and compiled as the model checker does, and what every
// whole-search benchmark configures its checker with: the system, a fresh store, no trace store, no
// space reduction, the extrapolation kind and the clock bounds of the formulas compiled against it.
#ifndef KALVEX_BENCH_EXPLORER_COMPILED_BENCH_MODEL_H
#define KALVEX_BENCH_EXPLORER_COMPILED_BENCH_MODEL_H

#include <cstdint>
#include <string>

#include "compiler/compiler.h"
#include "explorer/css.h"
#include "foundation/pipeline/stage.h"
#include "language/model/system.h"
#include "tests/explorer/support/search_harness.h"

class CompiledBenchModel {
  public:
    // The file of bench/models with its N set to n; loaded() tells whether it compiled.
    CompiledBenchModel(const char* file, int64_t n);

    bool loaded() const { return system.get() != nullptr; }

    // A state formula compiled as a checker expression, its clock bounds entered for extrapolation.
    ExpressionHandle formula(const std::string& text);

    // Sets the properties every search checker takes, with a fresh store.
    void configure(pipeline::Connectable& checker);

    Ardun::TimedAutomataSystem document;
    base::Handle<Compiler> compiler;
    SystemHandle system;
    SearchOptions options;
    CSSHandle store;
    ExtrapolationInfo queryInfo;
};

#endif
