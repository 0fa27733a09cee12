// Processes of the system line become run-time processes: a process whose template parameters the
// system line leaves unbound is a process set and is expanded into one instance per combination of
// parameter values, the first parameter being the outer loop ("P(0,0)", "P(0,1)", ...). Each instance
// gets its locations, its parameters and local variables (laid out after every cell made so far), its
// edges with their select and branch-point expansions, and its initial location.
//
// A process of a dynamic template is instantiated the same way while the model runs, when the byte
// code spawns it: its cells then go to the extended part of the System, after every static cell. Its
// parameters, and its declarations whose initialisers read them, are marked as following the
// arguments; where compiling it computes a value from one of them (an array size, a range, a select, a
// bound), the process may later run with its own arguments only, for it is re-initialised in place
// (process_reinitialisation.cpp) rather than compiled again.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "compiler/symbol.h"
#include "runtime/location.h"
#include "runtime/process.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"

namespace {

// The parsed process behind a process node or one of the nodes a process set nests under it; for a
// spawned process, the dynamic template.
const Ardun::instance_t& instanceOf(const Symbol* symbol, bool spawned) {
    if (spawned) return *static_cast<const Ardun::template_t*>(symbol->data);
    while (symbol->data == nullptr)
        symbol = symbol->getParent();
    return *static_cast<const Ardun::instance_t*>(symbol->data);
}

}  // namespace

std::string Compiler::instanceName(const std::string& declaredName, const std::vector<int32_t>& values) {
    if (values.empty()) return declaredName;
    std::string name = declaredName;
    for (size_t i = 0; i < values.size(); ++i) {
        name += i == 0 ? '(' : ',';
        name += std::to_string(values[i]);
    }
    return name + ")";
}

void Compiler::bindParameterNodes(Symbol& symbol, const Ardun::instance_t& instance,
                                  const std::vector<int32_t>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const Ardun::ident_t parameter = instance.parameters[static_cast<uint32_t>(i)];
        for (Symbol* child = symbol.getFirstChild(); child != nullptr; child = child->getNextSibling())
            if (child->symbol == parameter) child->value = Ardun::expression_t::createConstant(values[i]);
    }
}

Compiler::SpawnScope::SpawnScope(Compiler& compiler, Symbol* instance) : compiler(compiler) {
    compiler.dynamicMode = true;
    compiler.setFrame(instance);
}

Compiler::SpawnScope::~SpawnScope() {
    compiler.dynamicMode = false;
    compiler.currentProcess = nullptr;
    compiler.currentLocation = nullptr;
    compiler.setFrame(compiler.rootSymbol.get());
}

bool Compiler::readsArguments(const Ardun::expression_t& expression) {
    std::set<Ardun::ident_t> dependencies;
    expression.collectDependencies(dependencies, false);
    for (const Ardun::ident_t& dependency : dependencies) {
        const Symbol* node = frame->resolve(dependency);
        if (node != nullptr && node->followsArguments) return true;
    }
    return false;
}

ProcessHandle Compiler::instantiateTemplate(const std::string& declaredName, Symbol* symbol,
                                            std::vector<int32_t>& values, bool spawned) {
    const Ardun::instance_t& instance = instanceOf(symbol, spawned);
    if (!spawned) symbol->setOffset(staticVariableCount());

    if (!spawned && values.size() < instance.unbound) {
        const Ardun::type_t parameterType =
            instance.parameters[static_cast<uint32_t>(values.size())].getType();
        if (symbol->upper < symbol->lower)
            throw CompileError("$Upper_bound_must_be_larger_than_lower_bound",
                               parameterType.getPosition().start, parameterType.getPosition().end);
        scalarsets.enterScope(parameterType);
        for (int32_t value = symbol->lower;; ++value) {
            values.push_back(value);
            scalarsets.pushElement(value);
            instantiateTemplate(declaredName, symbol->getFirstChild(), values, false);
            scalarsets.popElement();
            values.pop_back();
            if (value == symbol->upper) break;
        }
        scalarsets.leaveScope();
        symbol->size = staticVariableCount() - symbol->getOffset();
        return nullptr;
    }

    const Ardun::template_t& templ = *instance.templ;
    setFrame(symbol);
    ProcessHandle process(
        new Process(static_cast<uint32_t>(templ.locations.size()), instanceName(declaredName, values)));
    process->templateName = templ.uid.getName();
    if (spawned) {
        process->dynamicTemplate = templ.dynamicIndex;
        currentProcess = process.get();
    }
    system->addProcess(process, spawned);
    process->priority = spawned ? -1 : document->getProcPriority(declaredName);

    bindParameterNodes(*symbol, instance, values);

    std::vector<std::pair<std::string, std::string>> bindings;
    for (Symbol* child = symbol->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        computeSize(child);
        if (spawned) child->followsArguments = child->isParameter || readsArguments(child->value);
        if (child->isParameter) bindings.emplace_back(child->name, child->value.toString());
        // A spawned process's by-value constants belong to its extended part like its other cells.
        prepareInitialValues(child, spawned);
        layoutVariables(process.get(), process->name + ".", child, spawned);
    }
    process->localDeclarations = std::move(bindings);
    if (spawned) keepInitialiserCode(*symbol);

    std::vector<EdgeHandle> edges;
    for (const Ardun::edge_t& parsed : templ.edges) {
        if (parsed.srcb != nullptr) continue;
        const std::vector<Ardun::edge_t> copies = expandSelect(parsed);
        if (parsed.dstb == nullptr) {
            for (const Ardun::edge_t& copy : copies) {
                EdgeHandle edge = compileEdge(*process, copy);
                edge->addReference(copy.nr, {copy.selectValues.begin(), copy.selectValues.end()});
                edges.push_back(std::move(edge));
            }
            continue;
        }
        for (const Ardun::edge_t& continuation : templ.edges) {
            if (continuation.srcb != parsed.dstb) continue;
            const std::vector<Ardun::edge_t> continuations = expandSelect(continuation);
            // Every copy of the incoming edge is joined with every copy of this one.
            const Ardun::edge_t& selecting = continuation.select.getSize() > 0 ? continuation : parsed;
            if (selecting.select.getSize() > 0)
                claimExpansion(saturatedProduct(copies.size(), continuations.size()), elementBytes::edgeCopy,
                               rangesSpan(selecting.select), selectNames(selecting));
            for (const Ardun::edge_t& incoming : copies)
                for (const Ardun::edge_t& outgoing : continuations) {
                    EdgeHandle edge = compileBranchEdge(*process, incoming, outgoing);
                    // Entries go in front: the outgoing edge's entry ends up first.
                    edge->addReference(incoming.nr,
                                       {incoming.selectValues.begin(), incoming.selectValues.end()});
                    edge->addReference(outgoing.nr,
                                       {outgoing.selectValues.begin(), outgoing.selectValues.end()});
                    edge->branch = parsed.nr + 1;
                    edges.push_back(std::move(edge));
                }
        }
    }
    process->setEdges(edges);
    const auto* initial = static_cast<const Ardun::location_t*>(templ.init.getData());
    process->initialLocation = process->getLocations().at(static_cast<size_t>(initial->nr));
    if (switches().compileOnly) listings().initialLocations.push_back(locationCell(*initial));

    setFrame(symbol->getParent());
    scalarsets.addLocation(static_cast<int32_t>(system->getStaticProcesses().size()) - 1);
    currentProcess = nullptr;
    if (!spawned) symbol->size = staticVariableCount() - symbol->getOffset();
    return process;
}

void Compiler::keepInitialiserCode(Symbol& instance) {
    // After the whole layout: cells that compiling a call adds then follow the instance's own.
    const bool usedFloatingPoint = system->usesFloatingPoint;
    for (Symbol* child = instance.getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (!child->followsArguments || child->isParameter || child->isReference) continue;
        child->initialiserCode = program->currentAddress();
        compileInitialValues(child->value);
    }
    system->usesFloatingPoint = usedFloatingPoint;
}

ProcessHandle Compiler::instantiateProcess(Ardun::template_t& templ, const std::vector<int32_t>& arguments) {
    Symbol* symbol = rootSymbol->addInstance(&templ);
    SpawnScope scope(*this, symbol);
    argumentValuesUsed = false;
    argumentClockBounds.clear();
    std::vector<int32_t> values = arguments;
    ProcessHandle process = instantiateTemplate(templ.uid.getName(), symbol, values, true);
    setFrame(symbol);
    // By position: compiling a member may register further members of the template.
    for (size_t member = 0; member < templ.extraExpressions.size(); ++member)
        process->spawnExpressions.push_back(compileProgramExpression(templ.extraExpressions[member]));
    setFrame(symbol->getParent());
    process->finalise(*system, false, true);
    process->reusableWithOtherArguments = !argumentValuesUsed;
    const size_t position = static_cast<size_t>(process->getIndex()) - system->getStaticProcesses().size();
    if (spawnedInstances.size() <= position) spawnedInstances.resize(position + 1);
    spawnedInstances[position] = {symbol, std::move(argumentClockBounds)};
    return process;
}

ProcessHandle Compiler::instantiateProcess(int32_t templateNumber, const std::vector<int32_t>& arguments) {
    return instantiateProcess(*document->getDynamicTemplates().at(static_cast<size_t>(templateNumber)),
                              arguments);
}

void Compiler::compileLocation(Symbol* symbol, bool spawned, Process* process) {
    const auto& parsed = *static_cast<const Ardun::location_t*>(symbol->data);
    if (!spawned) process = system->getStaticProcesses().back().get();
    const int32_t processIndex = process->getIndex();
    const Ardun::type_t& type = symbol->type;
    Location* location = system->getLocationTable().add(
        processIndex, parsed.nr, symbol->name, type.is(Ardun::COMMITTED), type.is(Ardun::URGENT), spawned);
    currentLocation = location;

    const Ardun::expression_t invariant =
        parsed.invariant.empty() ? Ardun::expression_t::createConstant(1) : parsed.invariant;
    location->setInvariant(buildFormula(invariant, nullptr),
                           parsed.invariant.empty() ? "" : parsed.invariant.toString(true));
    if (invariant.usesDouble()) {
        system->usesFloatingPoint = true;
        // A bound by a floating-point value is exact in the delays of runs; only a clock read through
        // values needs the runs to follow time in small steps.
        if (invariantReadsClockValues(invariant)) system->hasNumericInvariants = true;
    }
    if (!parsed.exponentialRate.empty()) {
        // The rate is a double by nature; it says nothing about the model's use of floating point.
        const bool usedFloatingPoint = system->usesFloatingPoint;
        location->setExponentialRate(compileToExpression(parsed.exponentialRate, true),
                                     parsed.exponentialRate.toString());
        system->usesFloatingPoint = usedFloatingPoint;
    }
    location->setCostRate(parsed.costRate.empty() ? makeConstant(0) : compileToExpression(parsed.costRate));
    system->addLocationVariable(processIndex, location, spawned);
    process->setLocation(parsed.nr, location);

    if (switches().compileOnly) {
        const int32_t invariantAddress = program->currentAddress();
        buildFormula(invariant, nullptr);
        listings().locations << staticVariableCount() - 1 << ':' << processIndex << ':' << invariantAddress
                             << '\n';
    }
    currentLocation = nullptr;
}
