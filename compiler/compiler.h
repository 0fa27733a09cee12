// The model compiler: turns one type-checked parsed system into the run-time network (System) whose
// guards, invariants, updates, initialisers and function bodies are byte code in one shared Program.
//
// One Compiler serves one loaded model for as long as the model checker keeps it: `compile` builds
// the System once, and the same object later compiles query properties and, through the System,
// instantiates processes of dynamic templates while the model runs. Its operations are spread over
// several files by subject (layout, constant evaluation, expression code, statements, functions,
// processes, formulas); they all share the fields below, and the current layout frame is changed only
// through `setFrame`, which keeps the value-range analyser in the same frame.
//
// The switches KALVEX_DEBUG_VM, KALVEX_COMPILE_ONLY and KALVEX_FORCE_FULL_PRIORITY_ORDER are read once
// at start-up (their presence counts, not their value) and the listing buffers collect the sections of
// the compile-only listing; both are process-wide and kept in `switches()` and `listings()`.
#ifndef KALVEX_COMPILER_COMPILER_H
#define KALVEX_COMPILER_COMPILER_H

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compiler/expansion_budget.h"
#include "compiler/expression_analyser.h"
#include "compiler/mitl_formula.h"
#include "compiler/opcode.h"
#include "compiler/program.h"
#include "compiler/scalarset_info.h"
#include "compiler/symbol.h"
#include "foundation/base/object.h"
#include "language/model/statement_visitor.h"
#include "language/model/system.h"
#include "runtime/expression.h"
#include "runtime/process.h"
#include "runtime/process_spawner.h"
#include "runtime/system.h"

class Location;
class Variable;

class Compiler : public base::Object, public ProcessSpawner, private Ardun::StatementVisitor {
  public:
    // ---- The compiler object, layout, constant evaluation and expression code ----

    // One flattened initial value with the span of the initialiser it came from.
    struct IntInitialValue {
        int32_t value;
        int32_t start;
        int32_t end;
    };
    struct DoubleInitialValue {
        double value;
        int32_t start;
        int32_t end;
    };

    // Process-wide, read at start-up.
    struct Switches {
        bool debugVm;
        bool compileOnly;
        bool forceFullPriorityOrder;
    };
    // The sections of the compile-only listing, filled while compiling only under compileOnly.
    struct Listings {
        std::ostringstream locations;
        std::ostringstream edges;
        std::ostringstream expressions;
        // Per static process, in instantiation order: the cell of its initial location's variable.
        std::vector<int32_t> initialLocations;
    };
    static const Switches& switches() noexcept;
    static Listings& listings() noexcept;

    // The parsed system is not owned and must outlive the compiler. Nothing is built before compiling.
    explicit Compiler(Ardun::TimedAutomataSystem* document);
    ~Compiler() override;
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    ScalarsetInfo& getScalarsetInfo() noexcept { return scalarsets; }
    bool hasScalarsets() const noexcept { return !scalarsets.empty(); }
    // Whether some edge update gives a clock a value other than 0 or another clock's value, itself or
    // through a function it calls.
    bool hasNonZeroClockAssignment();
    ProgramHandle getProgram() const { return program; }
    SystemHandle getSystem() const { return system; }
    Ardun::TimedAutomataSystem* getParsedSystem() const noexcept { return document; }
    ExpressionAnalyser* getAnalyser() const noexcept { return analyser.get(); }
    Symbol* getRootSymbol() const noexcept { return rootSymbol.get(); }
    Symbol* getFrame() const noexcept { return frame; }
    // The System's variable of an absolute cell index, static ones first.
    Variable* getVariable(int32_t index) const;
    // The cell the next added variable gets: the static count, plus the extended one in dynamic mode.
    int32_t getVariableCount() const;
    void setFrame(Symbol* newFrame);
    IntInitialValue nextInitialValue();
    DoubleInitialValue nextDoubleInitialValue();

    // The first steps of compiling: a new System, its Program (which spawns through this compiler),
    // the analyser, the root of the layout tree as current frame, the dynamic templates handed to the
    // System, and one node per global declaration.
    void startCompilation();
    // Lays out every global declaration in order; true when one of them added state.
    bool layoutGlobalDeclarations();

    // "a[3]" for element 3 of a; cut to 254 characters like every cell name.
    static std::string elementName(const std::string& arrayName, int32_t index);
    // "P(1,2)" for an instance of P with those parameter values; P alone without any.
    static std::string instanceName(const std::string& declaredName, const std::vector<int32_t>& values);
    // Sizes, bounds and field offsets of a layout subtree.
    void computeSize(Symbol* symbol) { computeSize(symbol, symbol->name); }
    // `name` is how a refusal names the subtree: an array's nameless element arrays take its name.
    void computeSize(Symbol* symbol, const std::string& name);
    // The cells of one declared symbol (and its fields or elements), named prefix + name; true when it
    // added state and no process was given.
    bool layoutVariables(Process* process, const std::string& prefix, Symbol* symbol, bool extended);

    // The value of an expression computable at compile time; code and variables made for it are cut
    // back. CannotEvaluateExpression when it needs a state.
    int32_t evaluateConstant(const Ardun::expression_t& expression);
    // Appends the values of an initialiser; true when it was compiled as a location and its variables
    // were kept.
    bool evaluateInitialiser(const Ardun::expression_t& expression, std::vector<int32_t>& ints,
                             std::vector<double>& doubles, bool asLocation);
    Ardun::expression_t defaultInitialiser(Symbol* symbol);
    // Fills the initial values of one declaration and sets the cursors to their first entries.
    void prepareInitialValues(Symbol* symbol, bool extended);
    // Code, ending in halt, that leaves the values of an initialiser on the stacks.
    void compileInitialValues(const Ardun::expression_t& expression);
    // Runs such code on a state without values and appends the values it left.
    void runForValues(int32_t start, std::vector<int32_t>& ints, std::vector<double>& doubles);
    // The initial values the layout reads next, all with the initialiser's span.
    void setInitialValues(const std::vector<int32_t>& ints, const std::vector<double>& doubles,
                          const Ardun::position_t& span);
    // One copy of the edge per combination of its select values, the first select varying fastest.
    std::vector<Ardun::edge_t> expandSelect(const Ardun::edge_t& edge);
    void applyIODeclarations(const std::list<Ardun::ioDecl_t>& declarations);
    // Adds the channel numbers one priority entry stands for (0 for the default level).
    void collectPriorityChannels(const Ardun::expression_t& channel, std::vector<int32_t>& channels,
                                 std::vector<bool>& named);

    // Code for the expression; the lvalue's node when an address was left, else null (a value).
    Symbol* compileExpression(const Ardun::expression_t& expression);
    void compileRValue(const Ardun::expression_t& expression);
    void compileDoubleValue(const Ardun::expression_t& expression, bool convertIntegers);
    // Bug "Expression does not evaluate to a reference" when no address is left.
    Symbol* compileReference(const Ardun::expression_t& expression);
    void compileArithmetic(const Ardun::expression_t& expression, const Program::Position& span,
                           Opcode integerOperation, Opcode doubleOperation, Opcode trailing);
    // first - second < bound (strict) or <= bound; an empty clock or bound pushes 0.
    void emitClockConstraint(const Ardun::expression_t& first, const Ardun::expression_t& second,
                             const Ardun::expression_t& bound, bool negateBound, int32_t strict);
    // The expression as a stand-alone program ending in halt, with its read and write sets.
    ExpressionHandle compileProgramExpression(const Ardun::expression_t& expression);
    ExpressionHandle makeConstant(int32_t value);
    // The channel numbers held in the cells of the places.
    void collectChannelNumbers(const PossibleCells& places, std::set<int32_t>& numbers);

    // CompileError at the span, naming `what`, when `count` elements of about `bytesEach` bytes
    // (elementBytes) do not fit in the memory the machine has left; otherwise they are claimed.
    void claimExpansion(uint64_t count, uint64_t bytesEach, const Ardun::position_t& span,
                        const std::string& what);
    // The same for a quantifier or sum unrolled with its body's nodes of bytesPerNode each, named by
    // its kind, variable and number of values.
    void claimUnrolling(const Ardun::expression_t& quantifier, uint64_t bytesPerNode);
    // The number of values of a quantifier's, sum's or select's bound variable.
    uint64_t rangeCount(const Ardun::expression_t& boundVariable);
    // The number of nodes of the expression once every quantifier and sum in it is unrolled,
    // saturated at the largest 64-bit value.
    uint64_t unrolledSize(const Ardun::expression_t& expression);

  private:
    // Kinds of compileExpression that take more than a few lines.
    Symbol* compileIdentifier(const Ardun::expression_t& expression);
    void compileAnd(const Ardun::expression_t& expression);
    void compileOr(const Ardun::expression_t& expression);
    void compileEquality(const Ardun::expression_t& expression);
    void compileBuiltinFunction(const Ardun::expression_t& expression);
    Symbol* compileAssignment(const Ardun::expression_t& expression);
    Symbol* compileCompoundAssignment(const Ardun::expression_t& expression);
    Symbol* compileIncrement(const Ardun::expression_t& expression);
    Symbol* compileConditional(const Ardun::expression_t& expression);
    // Initialiser lists: the elements' values, first element deepest.
    void compileList(const Ardun::expression_t& expression);
    // The int or double cell of one layout case, registered with a spawned process.
    void registerWithProcess(Process* process, Symbol* symbol, Variable* variable, bool isDouble,
                             bool extended);
    bool layoutPackedBoolArray(Process* process, const std::string& name, Symbol* symbol, bool extended);
    bool layoutArray(Process* process, const std::string& name, Symbol* symbol, bool extended);
    bool layoutInteger(Process* process, const std::string& name, Symbol* symbol, bool extended);
    // The declared range of an integer type, the whole int range without one; CompileError when empty.
    std::pair<int32_t, int32_t> integerRange(const Ardun::type_t& type);
    // CompileError "$Initial_value_out_of_range" at the initialiser when the value is outside.
    static void requireInitialValueInRange(const IntInitialValue& initial, int32_t lower, int32_t upper);
    bool isNonZeroClockAssignment(const Ardun::expression_t& expression);
    [[noreturn]] void refuseExpansion(uint64_t count, uint64_t bytesEach, const Ardun::position_t& span,
                                      const std::string& what) const;

    bool dynamicMode = false;
    // Compiling the spawned instance being instantiated used the values of its arguments beyond its
    // initial values, so it cannot be re-initialised for others.
    bool argumentValuesUsed = false;
    // A bound of a clock constraint, with the constraint's span.
    struct ClockBound {
        Ardun::expression_t bound;
        Ardun::position_t constraint;
    };
    // The integer clock bounds of the spawned instance being instantiated that read its arguments: their
    // range is checked again for other arguments.
    std::vector<ClockBound> argumentClockBounds;
    // Of each spawned process, by its position among the System's extended processes: its layout node
    // and the clock bounds that read its arguments.
    struct SpawnedInstance {
        Symbol* node = nullptr;
        std::vector<ClockBound> clockBounds;
    };
    std::vector<SpawnedInstance> spawnedInstances;
    ExpansionBudget expansionBudget;
    ScalarsetInfo scalarsets;
    Ardun::TimedAutomataSystem* document;
    SystemHandle system;
    ProgramHandle program;
    ExpressionAnalyserHandle analyser;
    Symbol* frame = nullptr;
    SymbolHandle rootSymbol;
    std::vector<IntInitialValue> intInitialValues;
    std::vector<DoubleInitialValue> doubleInitialValues;
    Location* currentLocation = nullptr;
    size_t nextIntInitial = 0;
    size_t nextDoubleInitial = 0;
    // Auxiliary state variables of quantifiers over dynamic processes, by name.
    std::map<std::string, Variable*> quantifierVariables;
    std::map<std::string, Ardun::template_t*> dynamicTemplates;
    Process* currentProcess = nullptr;

    // ---- Kinds of compileExpression, each in its own file ----
  private:
    Symbol* compileArrayIndex(const Ardun::expression_t& expression);
    Symbol* compileFieldAccess(const Ardun::expression_t& expression);
    Symbol* compileCall(const Ardun::expression_t& expression);
    // Comparisons typed as guards or invariants that are not integral.
    void compileClockConstraint(const Ardun::expression_t& expression);
    // FORALL, EXISTS and SUM over a bounded variable.
    void compileQuantifier(const Ardun::expression_t& expression);
    // SPAWN, EXIT, NUMOF, FORALL_DYNAMIC, EXISTS_DYNAMIC, SUM_DYNAMIC and PROCESS_MEMBER.
    Symbol* compileDynamicKind(const Ardun::expression_t& expression);
    // An identifier bound by a quantifier over dynamic processes.
    Symbol* compileProcessVariable(const Ardun::expression_t& expression);

    // ---- Expression objects, formulas, calls, statements and functions ----
  public:
    // Self-contained code that leaves the expression's value (with isDouble, a double in the state's
    // result slot) and ends in halt, with the cells it may read and the cells it certainly writes; code
    // of a trivial shape gives a shared constant or the variable itself.
    ExpressionHandle compileToExpression(const Ardun::expression_t& expression, bool isDouble = false);
    // A guard, an invariant or a query's state formula as checker expressions: byte code where it is
    // integral, else clock constraints combined; `deadlock` stands for every DEADLOCK in it.
    ExpressionHandle buildFormula(const Ardun::expression_t& expression, const ExpressionHandle& deadlock);
    // A formula that statistical runs watch through their delays. As buildFormula, but a comparison
    // of clocks typed as a plain boolean (a floating-point bound in x >= 2.5, 2.5 > x, x - y >= 0.5 or
    // x == 2.5, or x != y) becomes clock constraints too: as byte code it reads the clock values, and no
    // delay would see the moment it changes its truth.
    ExpressionHandle buildRunFormula(const Ardun::expression_t& expression, const ExpressionHandle& deadlock);
    // The state formula of a symbolic query. As buildRunFormula: a comparison of clocks typed as a
    // plain boolean becomes clock constraints, which narrow zones exactly, where as byte code it could
    // not read a clock of a zone.
    ExpressionHandle buildQueryFormula(const Ardun::expression_t& expression,
                                       const ExpressionHandle& deadlock);
    // The cells of a function parameter, local or call result and of its subtree, named prefix + name.
    void addVariable(const std::string& prefix, Symbol* symbol, bool extended) {
        addVariable(prefix, symbol, extended, symbol->name);
    }
    // `shownName` is how a refusal names the subtree: an array's nameless element arrays take its name.
    void addVariable(const std::string& prefix, Symbol* symbol, bool extended, const std::string& shownName);

  private:
    // How a formula treats comparisons of clocks that are typed as plain booleans.
    enum class BooleanClockComparisons { asByteCode, asConstraints };

    ExpressionHandle buildFormula(const Ardun::expression_t& expression, const ExpressionHandle& deadlock,
                                  BooleanClockComparisons comparisons);
    // One comparison over clocks as a difference constraint (or, for == and !=, two; for arrays of
    // clocks, those of every element).
    ExpressionHandle normaliseConstraint(const Ardun::expression_t& expression,
                                         BooleanClockComparisons comparisons);
    ExpressionHandle buildQuantifiedFormula(const Ardun::expression_t& expression,
                                            const ExpressionHandle& deadlock,
                                            BooleanClockComparisons comparisons);
    ExpressionHandle registerClockRate(const Ardun::expression_t& equation);
    // The comparisons of the elements of a comparison of arrays of clocks, lowest index first, each of
    // its kind and type (elements that are arrays give comparisons of arrays again).
    std::vector<Ardun::expression_t> elementComparisons(const Ardun::expression_t& comparison);
    ExpressionHandle compileConstraintClock(const Ardun::expression_t& clock, CellSet& starts,
                                            CellSet& reads);
    // The values an integer bound of a clock can take; CompileError "$Out_of_range_clock_constraint" at
    // the constraint where they leave the clock bounds.
    Ardun::bounds_t clockBoundRange(const ClockBound& bound);
    // The cells an expression object carries: the reads with the start of every place it designates.
    void collectExpressionCells(const Ardun::expression_t& expression, CellSet& reads, CellSet& writes);
    // The foreach form of compileToExpression.
    ExpressionHandle compileForeach(const Ardun::expression_t& expression);
    Symbol* compileArgument(const Ardun::expression_t& argument, Symbol* parameter);
    void storeResultAddress(const Ardun::position_t& span, int32_t resultCells);
    // The cells a clock copy's operand may designate, and the reference parameters of the function
    // being compiled that it may go through.
    struct CopyPlaces {
        CellSet cells;
        std::set<Symbol*> parameters;
    };
    CopyPlaces copyPlaces(const Ardun::expression_t& operand);
    void collectCopyParameters(const Ardun::expression_t& operand, CopyPlaces& places);
    // A copy of a cell of `sources` into a cell of `targets`: the system's where no parameter is
    // involved, else the function's, recorded again at each of its calls.
    void recordClockCopy(const CopyPlaces& targets, const CopyPlaces& sources);
    // At a call, the callee's copies through its parameters, bound to the call's arguments.
    void bindClockCopies(Symbol* function, Symbol* firstParameter, const Ardun::expression_t& call);
    // The function whose body is being compiled, and per function the clock copies it makes through
    // its reference parameters.
    Symbol* compilingFunction = nullptr;
    std::map<Symbol*, std::vector<std::pair<CopyPlaces, CopyPlaces>>> functionCopies;
    // The functions whose bodies may give a clock a value other than 0 or another clock's value, by
    // themselves or through the functions they call, and whether code outside every function (an
    // edge update) calls one of them.
    std::set<Symbol*> functionsSettingClocks;
    bool callsFunctionSettingClocks = false;
    void noteClockSetting(const Ardun::expression_t& value);
    void noteCall(Symbol* function);
    void bindParameter(const Ardun::position_t& span, Symbol* parameter, Symbol* argument);
    void compileStatement(const std::unique_ptr<Ardun::Statement>& statement);
    void initialiseLocal(Symbol* local);
    void addLoopVariable(Symbol* variable, bool extended);

  public:
    // ---- Functions and locations met by the layout (built elsewhere) ----
    // The function's cells and code; the layout has set its offset.
    void compileFunction(Symbol* function, bool extended);
    void compileLocation(Symbol* location, bool spawned, Process* process);
    // A spawned process of a dynamic template.
    ProcessHandle instantiateProcess(int32_t templateNumber, const std::vector<int32_t>& arguments) override;
    void reinitialiseProcess(Process& process, const std::vector<int32_t>& arguments) override;
    // Called where compiling a spawned instance derives from its arguments something that a run
    // reads and that other arguments would change (the place a reference parameter designates).
    void noteArgumentValuesUsed() noexcept { argumentValuesUsed = true; }

  private:
    // ---- Statements of function bodies ----
    int32_t visitEmptyStatement(Ardun::EmptyStatement* statement) override;
    int32_t visitExprStatement(Ardun::ExprStatement* statement) override;
    int32_t visitAssertStatement(Ardun::AssertStatement* statement) override;
    int32_t visitForStatement(Ardun::ForStatement* statement) override;
    int32_t visitIterationStatement(Ardun::IterationStatement* statement) override;
    int32_t visitWhileStatement(Ardun::WhileStatement* statement) override;
    int32_t visitDoWhileStatement(Ardun::DoWhileStatement* statement) override;
    int32_t visitBlockStatement(Ardun::BlockStatement* statement) override;
    int32_t visitSwitchStatement(Ardun::SwitchStatement* statement) override;
    int32_t visitCaseStatement(Ardun::CaseStatement* statement) override;
    int32_t visitDefaultStatement(Ardun::DefaultStatement* statement) override;
    int32_t visitIfStatement(Ardun::IfStatement* statement) override;
    int32_t visitBreakStatement(Ardun::BreakStatement* statement) override;
    int32_t visitContinueStatement(Ardun::ContinueStatement* statement) override;
    int32_t visitReturnStatement(Ardun::ReturnStatement* statement) override;

    // ---- Whole models: the compile driver, processes, edges, priorities, gantt charts, quantifiers
    // over dynamic processes, and the query objects (foreach, sup, inf, progress, MITL) ----
  public:
    // The System of the parsed system; CompileError for errors in the model (evaluation errors at the
    // evaluated expression's span). Under KALVEX_COMPILE_ONLY it prints the listing and ends the
    // process with status 0; under KALVEX_DEBUG_VM it prints the debug print to standard error.
    SystemHandle compile();
    // A process of the dynamic template, spawned while the model runs: its cells are extended ones.
    ProcessHandle instantiateProcess(Ardun::template_t& templ, const std::vector<int32_t>& arguments);
    // Whether the expression reads a parameter of the spawned instance being compiled, or a
    // declaration of it whose initialiser does (its own functions included, through what they read).
    bool readsArguments(const Ardun::expression_t& expression);
    // The expression with the clocks it reads, for sup and inf queries.
    ExpressionHandle compileSup(const Ardun::expression_t& expression);
    ExpressionHandle compileInf(const Ardun::expression_t& expression);
    void compileProgressMeasures(const std::list<Ardun::progress_t>& measures);
    MitlHandle buildMitlFormula(const Ardun::expression_t& expression);
    // An ordinary expression of a statistical query as a run-time expression (the foreach form of
    // compileToExpression). An observed series (`series`) is compiled to a double; one that is
    // real-valued or a clock is noted in realValuedSeries.
    ExpressionHandle compileForeach(const Ardun::expression_t& expression, bool series);
    // Some series compiled since the flag was last cleared is real-valued.
    bool realValuedSeries = false;
    void compileGanttCharts(const std::list<Ardun::gantt_t>& declarations);
    void compilePriorities();
    // The debug print and the compile-only listing of the compiled model.
    void printDebug(std::ostream& out) const;
    void printListing(std::ostream& out) const;

  private:
    // Compiling for one spawned process: dynamic mode in the frame of its layout node while the scope
    // lasts; afterwards the compiler is as it was between calls, also when the compiling failed.
    class SpawnScope {
      public:
        SpawnScope(Compiler& compiler, Symbol* instance);
        ~SpawnScope();
        SpawnScope(const SpawnScope&) = delete;
        SpawnScope& operator=(const SpawnScope&) = delete;

      private:
        Compiler& compiler;
    };

    SystemHandle compileSteps();
    // One process, or with fewer values than unbound parameters every instance of a process set
    // (null then); `values` is restored before returning.
    ProcessHandle instantiateTemplate(const std::string& declaredName, Symbol* symbol,
                                      std::vector<int32_t>& values, bool spawned);
    // Each declaration of a spawned instance whose initialiser reads the arguments gets code that
    // computes its initial values again when the instance is re-initialised.
    void keepInitialiserCode(Symbol& instance);
    // The parameter nodes under `symbol` hold the values, in the order of the instance's parameters.
    static void bindParameterNodes(Symbol& symbol, const Ardun::instance_t& instance,
                                   const std::vector<int32_t>& values);
    // The instance's parameters take the arguments; its variables and constants, declaration by
    // declaration, the values of their initialisers computed with them; the process and its named
    // cells the names that follow.
    void bindArguments(Process& process, const SpawnedInstance& instance,
                       const std::vector<int32_t>& arguments);
    // The cells of one declaration, from `cell` on in the order the layout made them, take the names
    // prefix + name and, with `newValues`, the initial values prepared for it.
    void reinitialiseCells(const std::string& prefix, Symbol* symbol, int32_t& cell, bool newValues);
    EdgeHandle compileEdge(Process& process, const Ardun::edge_t& parsed);
    EdgeHandle compileBranchEdge(Process& process, const Ardun::edge_t& incoming,
                                 const Ardun::edge_t& outgoing);
    // The cell of the location's variable, resolved in the current frame.
    int32_t locationCell(const Ardun::location_t& location) const;
    int32_t staticVariableCount() const { return static_cast<int32_t>(system->getStaticVariables().size()); }

    // The quantifier kinds of compileExpression.
    struct DynamicLoop {
        Variable* iteration;
        Variable* counter;
        int32_t templateNumber;
    };
    std::vector<int32_t> boundValues(const Ardun::expression_t& boundVariable);
    void compileStaticQuantifier(const Ardun::expression_t& expression);
    void compileStaticSum(const Ardun::expression_t& expression);
    // The iteration and counter variables of one loop over live processes, the name bound to them,
    // and the code that resets the counter.
    DynamicLoop beginDynamicLoop(const Ardun::expression_t& expression, const char* name,
                                 int32_t iterationInitial);
    void emitLoopHead(const Ardun::position_t& span, const DynamicLoop& loop);
    void compileDynamicQuantifier(const Ardun::expression_t& expression);
    void compileDynamicSum(const Ardun::expression_t& expression);
    void compileProcessMember(const Ardun::expression_t& expression);
    void compileSpawn(const Ardun::expression_t& expression);
    // A loop variable: static, or while spawning an extended variable of the spawned process.
    Variable* addDynamicLoopVariable(const std::string& name, int32_t initialValue);
    Ardun::template_t& dynamicTemplateNamed(const Ardun::expression_t& name);
    Variable* boundProcessVariable(const Ardun::ident_t& processVariable);
    // The new static variable of a foreach or MITL quantifier, with the bound name mapped to it.
    Variable* bindDynamicVariable(const Ardun::expression_t& quantifier, const char* name);
};

using CompilerHandle = base::Handle<Compiler>;

#endif
