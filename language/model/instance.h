// Instantiations: what a template, a partial instance, an instance, a process or the instance part
// of a chart's instance line binds.
#ifndef KALVEX_LANGUAGE_MODEL_INSTANCE_H
#define KALVEX_LANGUAGE_MODEL_INSTANCE_H

#include "language/model/expression.h"
#include "language/model/symbols.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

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

    // Model text (system_printer.cpp): the free parameters as declarations, the arguments bound to
    // them, and every binding as "name = argument" lines.
    std::string printParameters() const;
    std::string printArguments() const;
    std::string printMapping() const;
};

}  // namespace Ardun

#endif
