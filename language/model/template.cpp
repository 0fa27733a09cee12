/*
 * Appends locations, branch points and edges to the template's queues, numbering each from 0.
 * Locations and branch points also enter the frame, their symbols carrying the record's address as
 * data. addEdge reads those addresses back from the symbols of its two ends, so both ends must
 * have been added before the edge.
 */
#include "language/model/template.h"

#include "language/model/front_end_exceptions.h"

namespace Ardun {

location_t* template_t::addLocation(const std::string& name, expression_t invariant,
                                    expression_t exponentialRate) {
    // Looked up before addSymbol, since afterwards the name would always be found. The throw waits
    // until the record is filled in.
    bool duplicate = frame.getIndexOf(name) != -1;
    location_t& location = locations.emplace_back();
    location.uid = frame.addSymbol(name, type_t::createPrimitive(LOCATION), &location);
    location.nr = static_cast<int32_t>(locations.size() - 1);
    location.invariant = std::move(invariant);
    location.exponentialRate = std::move(exponentialRate);
    if (duplicate) throw duplicateDefinitionError(name);
    return &location;
}

branchpoint_t* template_t::addBranchpoint(const std::string& name) {
    bool duplicate = frame.getIndexOf(name) != -1;
    branchpoint_t& branchpoint = branchpoints.emplace_back();
    branchpoint.uid = frame.addSymbol(name, type_t::createPrimitive(BRANCHPOINT), &branchpoint);
    branchpoint.nr = static_cast<int32_t>(branchpoints.size() - 1);
    if (duplicate) throw duplicateDefinitionError(name);
    return &branchpoint;
}

edge_t* template_t::addEdge(const ident_t& source, const ident_t& target, bool controllable,
                            const std::string& action) {
    edge_t& edge = edges.emplace_back();
    edge.nr = static_cast<int32_t>(edges.size() - 1);
    // The symbol's data is an untyped pointer, so this type test alone decides which record it is
    // cast to.
    if (source.getType().is(LOCATION)) {
        edge.src = static_cast<location_t*>(source.getData());
    } else {
        edge.srcb = static_cast<branchpoint_t*>(source.getData());
    }
    if (target.getType().is(LOCATION)) {
        edge.dst = static_cast<location_t*>(target.getData());
    } else {
        edge.dstb = static_cast<branchpoint_t*>(target.getData());
    }
    edge.control = controllable;
    edge.actname = action;
    return &edge;
}

}  // namespace Ardun
