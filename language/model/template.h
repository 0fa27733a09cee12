// Templates of the parsed system: a template's locations, branch points and edges, and the items of
// a scenario chart (chart.h).
//
// Records live in grow-only double-ended queues (or the system's linked lists): the data pointers of
// symbols, the locations of edges and the builders' current records are plain pointers into them.
// A record's nr is its index in its queue when it was added.
#ifndef KALVEX_LANGUAGE_MODEL_TEMPLATE_H
#define KALVEX_LANGUAGE_MODEL_TEMPLATE_H

#include "language/model/chart.h"
#include "language/model/declarations.h"
#include "language/model/expression.h"
#include "language/model/instance.h"
#include "language/model/symbols.h"
#include "language/model/type.h"

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace Ardun {

struct location_t {
    ident_t uid;  // of a LOCATION type, wrapped in COMMITTED or URGENT for such a location
    expression_t invariant;
    expression_t exponentialRate;
    expression_t costRate;  // set by the type checker from the invariant
    int32_t nr = 0;

    // "LOCATION (name, invariant)" (system_printer.cpp).
    std::string toString() const;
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

    // "EDGE (source target)", then the guard, synchronisation and update (system_printer.cpp).
    std::string toString() const;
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
    // The items of a scenario chart.
    std::deque<instanceLine_t> instanceLines;
    std::deque<message_t> messages;
    std::deque<lscUpdate_t> updates;
    std::deque<condition_t> conditions;

    // Each declares its name in the template's frame and throws TypeException
    // "$Duplicate_definition_of <name>" when the frame held it already; the record stays, numbered.
    location_t* addLocation(const std::string& name, expression_t invariant, expression_t exponentialRate);
    branchpoint_t* addBranchpoint(const std::string& name);
    // An end whose symbol is a LOCATION is a location, any other a branch point. Guard, update,
    // synchronisation and weight are filled in afterwards through the result.
    edge_t* addEdge(const ident_t& source, const ident_t& target, bool controllable,
                    const std::string& action);

    // Scenario charts (chart.cpp). Messages, conditions and updates are numbered in their own queues
    // and point at the instance lines their symbols carry.
    instanceLine_t* addInstanceLine();
    message_t* addMessage(const ident_t& source, const ident_t& target, int32_t location, bool inPrechart);
    condition_t* addCondition(const std::vector<ident_t>& anchors, int32_t location, bool inPrechart,
                              bool hot);
    lscUpdate_t* addLscUpdate(const ident_t& anchor, int32_t location, bool inPrechart);
    bool isInvariantChart() const;
    // Regions of the messages first, then of the conditions and updates no message took.
    std::vector<chartRegion_t> getRegions() const;
    // The first item at location anchored on the line (on the first of the lines that has one).
    bool findCondition(int32_t location, const instanceLine_t& line, const condition_t*& out) const;
    bool findUpdate(int32_t location, const instanceLine_t& line, const lscUpdate_t*& out) const;
    bool findUpdate(int32_t location, const std::vector<const instanceLine_t*>& lines,
                    const lscUpdate_t*& out) const;
};

}  // namespace Ardun

#endif
