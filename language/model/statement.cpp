/*
 * Implements the statement tree's double dispatch, its return analysis and its printing as model
 * text. Each accept hands the statement to the visitor operation for its own class, and that
 * operation, not accept, decides whether children are visited. Printing recurses through toString,
 * with the prefix growing by one indentation per nested body. A simple statement leaves out its
 * final line break, which the enclosing block adds.
 */
#include "language/model/statement.h"

#include "language/model/statement_visitor.h"

namespace Ardun {

static const char* const indentation = "    ";

static std::string text(const expression_t& expression) {
    return expression.toString(false);
}

// A missing body (an iteration whose body was never set) prints as nothing.
static std::string text(const std::unique_ptr<Statement>& statement, const std::string& prefix) {
    return statement ? statement->toString(prefix) : std::string();
}

int32_t EmptyStatement::accept(StatementVisitor* visitor) {
    return visitor->visitEmptyStatement(this);
}

std::string EmptyStatement::toString(const std::string&) const {
    return std::string();
}

int32_t ExprStatement::accept(StatementVisitor* visitor) {
    return visitor->visitExprStatement(this);
}

std::string ExprStatement::toString(const std::string& prefix) const {
    return prefix + text(expr) + ";";
}

int32_t AssertStatement::accept(StatementVisitor* visitor) {
    return visitor->visitAssertStatement(this);
}

std::string AssertStatement::toString(const std::string& prefix) const {
    return prefix + "assert(" + text(expr) + ");";
}

int32_t ForStatement::accept(StatementVisitor* visitor) {
    return visitor->visitForStatement(this);
}

std::string ForStatement::toString(const std::string& prefix) const {
    return prefix + "for (" + text(init) + "; " + text(cond) + "; " + text(step) + ")\n{\n" +
           text(stat, prefix + indentation) + prefix + "}";
}

int32_t IterationStatement::accept(StatementVisitor* visitor) {
    return visitor->visitIterationStatement(this);
}

// The range is named by the label under the loop variable's const wrapper. A range written in place
// has no name; its declaration text is printed instead, so that the text still reads back.
static std::string rangeName(const ident_t& symbol) {
    type_t type = symbol.getType();
    // Without a known type that has a child there is no range to name; leaving here also keeps
    // get(0) from being asked for a missing child.
    if (type.getKind() == UNKNOWN || type.size() == 0) return std::string();
    type_t range = type.get(0);
    // The label is read only after size() has shown that a child exists. An empty label counts as
    // no name and falls through to the declaration text.
    if (range.getKind() != UNKNOWN && range.size() > 0 && !range.getLabel(0).empty())
        return range.getLabel(0);
    return range.toDeclarationString();
}

std::string IterationStatement::toString(const std::string& prefix) const {
    return prefix + "for (" + symbol.getName() + " : " + rangeName(symbol) + ")\n{\n" +
           text(stat, prefix + indentation) + prefix + "}";
}

int32_t WhileStatement::accept(StatementVisitor* visitor) {
    return visitor->visitWhileStatement(this);
}

std::string WhileStatement::toString(const std::string& prefix) const {
    return prefix + "while(" + text(cond) + ")\n" + prefix + "{\n" + text(stat, prefix + indentation) +
           prefix + "}";
}

int32_t DoWhileStatement::accept(StatementVisitor* visitor) {
    return visitor->visitDoWhileStatement(this);
}

std::string DoWhileStatement::toString(const std::string& prefix) const {
    return prefix + "do {\n" + text(stat, prefix + indentation) + prefix + "}" + "while(" + text(cond) + ");";
}

BlockStatement::BlockStatement(scope_t frame) {
    // The parameter hides the inherited member of the same name, so this-> is needed for the scope
    // to reach the block.
    this->frame = std::move(frame);
}

BlockStatement::~BlockStatement() {
    // The standard does not fix the order in which a vector destroys its elements, so they are
    // popped one by one from the back. The frame belongs to a base class and is therefore released
    // only after this body and the vector are done.
    while (!stats.empty())
        stats.pop_back();
}

int32_t BlockStatement::accept(StatementVisitor* visitor) {
    return visitor->visitBlockStatement(this);
}

bool BlockStatement::returns() {
    // Only the last statement decides, so a block ending in an if whose two branches both return
    // counts as returning. An empty block or a null last entry gives false.
    return !stats.empty() && stats.back() && stats.back()->returns();
}

// Every entry adds a line break, even one that prints as nothing: an empty statement or a null
// entry becomes a blank line.
std::string BlockStatement::statementsToString(const std::string& prefix) const {
    std::string result;
    for (const std::unique_ptr<Statement>& statement : stats)
        result += text(statement, prefix) + "\n";
    return result;
}

// A plain block prints no braces of its own; the statement that holds it, such as a loop or an if,
// writes them around this text.
std::string BlockStatement::toString(const std::string& prefix) const {
    return statementsToString(prefix);
}

void BlockStatement::append(std::unique_ptr<Statement> statement) {
    stats.push_back(std::move(statement));
}

std::unique_ptr<Statement> BlockStatement::pop() {
    // Moving the pointer out first leaves a null slot, so pop_back removes the slot without
    // destroying the statement, which now belongs to the caller.
    std::unique_ptr<Statement> last = std::move(stats.back());
    stats.pop_back();
    return last;
}

int32_t SwitchStatement::accept(StatementVisitor* visitor) {
    return visitor->visitSwitchStatement(this);
}

// Cases are printed one level inside the switch and their statements one level further: under an
// empty prefix, "case" starts after four spaces and its statements after eight.
std::string SwitchStatement::toString(const std::string& prefix) const {
    return prefix + "switch(" + text(cond) + ")\n" + prefix + "{\n" +
           statementsToString(prefix + indentation) + prefix + "}";
}

int32_t CaseStatement::accept(StatementVisitor* visitor) {
    return visitor->visitCaseStatement(this);
}

std::string CaseStatement::toString(const std::string& prefix) const {
    return prefix + "case " + text(cond) + ":\n" + statementsToString(prefix + indentation);
}

int32_t DefaultStatement::accept(StatementVisitor* visitor) {
    return visitor->visitDefaultStatement(this);
}

std::string DefaultStatement::toString(const std::string& prefix) const {
    return prefix + "default" + ":\n" + statementsToString(prefix + indentation);
}

int32_t IfStatement::accept(StatementVisitor* visitor) {
    return visitor->visitIfStatement(this);
}

bool IfStatement::returns() {
    // Both branches must return. Without an else the condition may be false and control runs on
    // past the if, so a null falseCase gives false.
    return trueCase && trueCase->returns() && falseCase && falseCase->returns();
}

std::string IfStatement::toString(const std::string& prefix) const {
    std::string result = prefix + "if (" + text(cond) + ")\n" + prefix + "{\n" +
                         text(trueCase, prefix + indentation) + prefix + "}";
    // The else follows the closing brace on the same line, and it is left out altogether when
    // there is no such branch.
    if (falseCase) result += "else {\n" + text(falseCase, prefix + indentation) + prefix + "}";
    return result;
}

int32_t BreakStatement::accept(StatementVisitor* visitor) {
    return visitor->visitBreakStatement(this);
}

std::string BreakStatement::toString(const std::string& prefix) const {
    return prefix + "break;";
}

int32_t ContinueStatement::accept(StatementVisitor* visitor) {
    return visitor->visitContinueStatement(this);
}

std::string ContinueStatement::toString(const std::string& prefix) const {
    return prefix + "continue;";
}

int32_t ReturnStatement::accept(StatementVisitor* visitor) {
    return visitor->visitReturnStatement(this);
}

std::string ReturnStatement::toString(const std::string& prefix) const {
    return prefix + "return " + text(value) + ";";
}

}  // namespace Ardun
