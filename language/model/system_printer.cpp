// The text forms of the parsed system's records. The scenario translator feeds the text of functions
// back to the parser, so parameters and variables are written as declarators the grammar reads:
// "int &a" for a reference, "int a[3]" for an array.
#include "language/model/declarations.h"
#include "language/model/instance.h"
#include "language/model/statement.h"
#include "language/model/statement_visitor.h"
#include "language/model/system.h"
#include "language/model/template.h"

#include <set>
#include <string>
#include <vector>

namespace Ardun {

namespace {

// The separator goes in front of each part except the first, so an empty list gives an empty text
// and an empty part still keeps its separator.
std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

// The declaration of name with type: the dimensions of an array follow the name.
std::string declarator(const type_t& type, const std::string& name) {
    const std::string text = type.toDeclarationString();
    if (type.is(ARRAY_INDEX)) {
        // Walks down to the innermost element, so that for nested arrays every dimension ends up
        // behind the name.
        type_t element = type;
        while (element.getKind() == ARRAY_INDEX)
            element = element.get(0);
        const std::string elementText = element.toDeclarationString();
        std::string::size_type split = text.find('[');
        // An element's text may contain a bracket of its own. If the whole reads "int[0,5][3]" and
        // the element "int[0,5]", the first bracket would cut after "int"; cutting at the
        // element's length gives "int[0,5] a[3]". The prefix check keeps the first bracket as the
        // cut when the whole text does not start with the element's.
        if (element != type && text.compare(0, elementText.size(), elementText) == 0)
            split = elementText.size();
        if (split != std::string::npos) return text.substr(0, split) + " " + name + text.substr(split);
    }
    return text + " " + name;
}

// An initialiser list keeps its braces, nested lists included, so that the declaration reads back.
std::string initialiserText(const expression_t& initialiser) {
    // Anything but a LIST prints as a plain expression and ends the recursion. A list holding the
    // lists 1, 2 and 3, 4 becomes "{{1, 2}, {3, 4}}", and an empty list "{}".
    if (initialiser.getKind() != LIST) return initialiser.toString();
    std::vector<std::string> elements;
    for (uint32_t i = 0; i < initialiser.getSize(); ++i)
        elements.push_back(initialiserText(initialiser[i]));
    std::string text = "{";
    text += join(elements, ", ");
    text += '}';
    return text;
}

std::string parameterDeclarator(const type_t& type, const std::string& name) {
    // The reference sign travels with the name rather than the type, so a reference to an array of
    // three ints comes out as "int &a[3]". Only an outermost REF node is unwrapped here.
    if (type.getKind() == REF) return declarator(type.get(0), "&" + name);
    return declarator(type, name);
}

// Loop variables are declared by their loop; listing them among the locals would declare a constant
// without initialiser.
class LoopVariables : public AbstractStatementVisitor {
  public:
    std::set<ident_t> symbols;

    int32_t visitIterationStatement(IterationStatement* statement) override {
        symbols.insert(statement->symbol);
        // The override has to enter the loop's body itself; otherwise the variables of loops
        // nested in it would be missed and then printed as locals.
        return statement->stat ? statement->stat->accept(this) : 0;
    }
};

// Gives an empty text when both pointers are null; a location wins over a branch point.
std::string endText(const location_t* location, const branchpoint_t* branchpoint) {
    if (location != nullptr) return location->toString();
    if (branchpoint != nullptr) return "BRANCHPOINT (" + branchpoint->uid.getName() + ")";
    return std::string();
}

}  // namespace

std::string location_t::toString() const {
    return "LOCATION (" + uid.getName() + ", " + invariant.toString() + ")";
}

// A location end is printed in full, with its invariant. The select symbols, the probability
// weight, control and actname do not appear in the text.
std::string edge_t::toString() const {
    return "EDGE (" + endText(src, srcb) + " " + endText(dst, dstb) + ")\n" + "\t" + guard.toString() + ", " +
           sync.toString() + ", " + assign.toString();
}

// No semicolon is added here; the callers that print declarations append it.
std::string variable_t::toString() const {
    std::string text = declarator(uid.getType(), uid.getName());
    if (!expr.empty()) text += " = " + initialiserText(expr);
    return text;
}

std::string function_t::toString() const {
    const type_t type = uid.getType();
    std::vector<std::string> parameters;
    // Child 0 of a function type is the return type, so the parameters start at 1. Children
    // without a label are left out of the list.
    for (uint32_t i = 1; i < type.size(); ++i) {
        if (!type.getLabel(i).empty())
            parameters.push_back(parameterDeclarator(type.get(i), type.getLabel(i)));
    }
    std::string text =
        type.get(0).toDeclarationString() + " " + uid.getName() + "(" + join(parameters, ", ") + ")\n{\n";

    // The body has to be walked before the locals are printed, because the loop below filters them
    // against the symbols collected here.
    LoopVariables loopVariables;
    if (body) body->accept(&loopVariables);
    for (const variable_t& variable : variables) {
        if (loopVariables.symbols.count(variable.uid) == 0) text += "    " + variable.toString() + ";\n";
    }
    if (body) text += body->toString("    ");
    return text + "}";
}

std::string declarations_t::printTypedefs(const scope_t& scope) const {
    std::string text;
    for (uint32_t i = 0; i < scope.getSize(); ++i) {
        const type_t type = scope[i].getType();
        if (type.getKind() != TYPEDEF) continue;
        // The heading is written together with the first type definition, so a scope without any
        // gives an empty text.
        if (text.empty()) text = "// type definitions\n";
        text += type.toDeclarationString() + ";\n";
    }
    return text;
}

std::string declarations_t::printConstants() const {
    if (variables.empty()) return std::string();
    std::string text = "// constants\n";
    for (const variable_t& variable : variables) {
        // Looks at the outermost node only. printVariables tests the exact opposite, so a variable
        // belongs to one of the two sections and not to both. The heading above appears as soon as
        // there are variables, even if none is a constant.
        if (variable.uid.getType().getKind() == CONSTANT) text += variable.toString() + ";\n";
    }
    return text;
}

std::string declarations_t::printVariables(bool skipFirst) const {
    auto variable = variables.begin();
    // Drops the first record whatever its kind. If it was the only one, the result is empty,
    // without a heading.
    if (skipFirst && variable != variables.end()) ++variable;
    if (variable == variables.end()) return std::string();
    std::string text = "// variables\n";
    for (; variable != variables.end(); ++variable) {
        if (variable->uid.getType().getKind() != CONSTANT) text += variable->toString() + ";\n";
    }
    return text;
}

std::string declarations_t::printFunctions() const {
    if (functions.empty()) return std::string();
    std::string text = "// functions\n";
    for (const function_t& function : functions)
        text += function.toString() + "\n\n";
    return text;
}

// Constants precede the type definitions, so a range that names a constant is read after that
// constant. An empty section still leaves its newline: with nothing declared the result is three
// newlines.
std::string declarations_t::printDeclarations(bool skipFirst) const {
    return printConstants() + "\n" + printTypedefs(frame) + "\n" + printVariables(skipFirst) + "\n" +
           printFunctions();
}

std::string instance_t::printParameters() const {
    if (parameters == scope_t()) return std::string();
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        texts.push_back(parameterDeclarator(parameters[i].getType(), parameters[i].getName()));
    }
    return join(texts, ", ");
}

std::string instance_t::printArguments() const {
    if (parameters == scope_t()) return std::string();
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < parameters.getSize(); ++i) {
        // Follows the order of the parameters, not that of the mapping, and skips parameters
        // without an argument. With a, b and c declared but only a = 1 and c = 3 mapped, the text
        // is "1, 3".
        auto argument = mapping.find(parameters[i]);
        if (argument != mapping.end()) texts.push_back(argument->second.toString());
    }
    return join(texts, ", ");
}

std::string instance_t::printMapping() const {
    std::string text;
    for (const auto& [parameter, argument] : mapping)
        text += parameter.getName() + " = " + argument.toString() + "\n";
    return text;
}

std::string chanPriority_t::toString() const {
    const std::string headText = head.toString();
    std::string text = "chan priority " + (headText.empty() ? std::string("default") : headText);
    for (const auto& [separator, channel] : tail) {
        // Only '<' gets a space in front; other separators stick to the channel before them. A
        // head a followed by (',', b) and ('<', c) gives "chan priority a, b < c".
        if (separator == '<') text += " ";
        text += separator;
        text += ' ';
        text += channel.toString();
    }
    return text;
}

}  // namespace Ardun
