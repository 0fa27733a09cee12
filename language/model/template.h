// Instantiations and templates of the parsed system: what a template, a partial instance, an
// instance or a process binds, and a template's locations, branch points and edges.
//
// Records live in grow-only double-ended queues (or the system's linked lists): the data pointers of
// symbols, the locations of edges and the builders' current records are plain pointers into them.
// A record's nr is its index in its queue when it was added.
#ifndef KALVEX_LANGUAGE_MODEL_TEMPLATE_H
#define KALVEX_LANGUAGE_MODEL_TEMPLATE_H

#include "language/model/declarations.h"
#include "language/model/expression.h"
#include "language/model/symbols.h"
#include "language/model/type.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Ardun {

struct template_t;

// The data of every symbol of an INSTANCE or LSC_INSTANCE type, and of every process, is an
// instance_t* (for a template, its instance part).
struct instance_t {
    ident_t uid;
    scope_t parameters;                       // the free parameters
    std::map<ident_t, expression_t> mapping;  // template parameter -> the argument bound to it
    uint32_t arguments = 0;                   // argument expressions given when it was made
    uint32_t unbound = 0;                     // number of its own free parameters
    template_t* templ = nullptr;              // a template points at itself
    std::set<ident_t> restricted;             // the symbols that range bounds depend on
};

struct location_t {
    ident_t uid;  // of a LOCATION type, wrapped in COMMITTED or URGENT for such a location
    expression_t invariant;
    expression_t exponentialRate;
    expression_t costRate;  // set by the type checker from the invariant
    int32_t nr = 0;
};

struct branchpoint_t {
    ident_t uid;  // of a BRANCHPOINT type
    int32_t nr = 0;
};

struct edge_t {
    int32_t nr = 0;
    bool control = false;  // a controllable edge
    std::string actname;
    // Exactly one of each pair is set: an end is a location or a branch point.
    location_t* src = nullptr;
    branchpoint_t* srcb = nullptr;
    location_t* dst = nullptr;
    branchpoint_t* dstb = nullptr;
    scope_t select;
    expression_t guard;
    expression_t assign;
    expression_t sync;                // a SYNC node, or empty
    expression_t prob;                // the probability weight
    std::list<int32_t> selectValues;  // left empty by the front end; for later stages
};

struct template_t : instance_t, declarations_t {
    ident_t init;        // the initial location; null until set
    scope_t extraFrame;  // left empty by the front end; for later stages
    std::deque<location_t> locations;
    std::deque<branchpoint_t> branchpoints;
    std::deque<edge_t> edges;
    std::vector<expression_t> extraExpressions;  // left empty by the front end; for later stages
    bool isTA = true;                            // false for a scenario chart
    std::string type;                            // chart type text of a scenario chart
    std::string mode;                            // chart mode text of a scenario chart
    bool hasPrechart = false;
    bool dynamic = false;
    int32_t dynamicIndex = 0;  // position among the dynamic templates
    bool isDefined = false;    // the body of a declared dynamic template has been read

    // Each declares its name in the template's frame and throws TypeException
    // "$Duplicate_definition_of <name>" when the frame held it already; the record stays, numbered.
    location_t* addLocation(const std::string& name, expression_t invariant, expression_t exponentialRate);
    branchpoint_t* addBranchpoint(const std::string& name);
    // An end whose symbol is a LOCATION is a location, any other a branch point. Guard, update,
    // synchronisation and weight are filled in afterwards through the result.
    edge_t* addEdge(const ident_t& source, const ident_t& target, bool controllable,
                    const std::string& action);
};

}  // namespace Ardun

#endif
