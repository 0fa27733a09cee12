/* The grammar of the model language (new and old syntax) and of the query language.
 *
 * One LALR(1) grammar serves every kind of text fragment: the entry points feed a synthetic start
 * token first, and that token picks the production of Kalvex to use. The parser keeps no tree: each
 * reduction (and each mid-rule action) calls the builder, after setting the builder's span to the
 * construct's source range. A TypeException from a builder operation is reported and the parse goes
 * on; any other exception leaves the parser.
 *
 * The terminals are declared in one fixed order before any precedence: their numbers decide the
 * order in which a syntax error lists the expected terminals. The stacks hold 200 entries and never
 * grow. */

%code requires {
#include "language/readers/parser_internals.h"

#define ARDUN_LTYPE Ardun::SourceSpan
#define ARDUN_LTYPE_IS_DECLARED 1
}

%code {
#include "language/model/front_end_exceptions.h"
#include "language/model/node_kinds.h"
#include "language/readers/syntax_errors.h"

#include <new>

#define YYINITDEPTH 200
#define YYMAXDEPTH 200
#define YY_(message) Ardun::translateMessage(message)

#define YYLLOC_DEFAULT(Current, Rhs, N)                    \
    do {                                                   \
        if (N) {                                           \
            (Current).first = YYRHSLOC(Rhs, 1).first;      \
            (Current).last = YYRHSLOC(Rhs, N).last;        \
        } else {                                           \
            (Current).first = YYRHSLOC(Rhs, 0).last;       \
            (Current).last = YYRHSLOC(Rhs, 0).last;        \
        }                                                  \
    } while (0)

int ardun_lex();
void ardun_error(const char* message);

namespace {

using namespace Ardun;

SourceSpan spanOf(const SourceSpan& from, const SourceSpan& to) {
    return SourceSpan{from.first, to.last};
}

// One builder operation: the span is set outside the handler, a type error is reported at it and
// the effects that follow still run. False when the operation made an expression too deep to keep:
// that is reported at its span like a full parser stack, and the parse stops.
template <class Operation>
bool build(const SourceSpan& span, Operation&& operation) {
    ParserBuilder& builder = parsing::currentBuilder();
    builder.setCurrentSpan(static_cast<int>(span.first), static_cast<int>(span.last));
    try {
        operation(builder);
    } catch (const TypeException& e) {
        parsing::reportAtCurrentSpan(e.what());
    }
    if (!builder.dropTooDeepExpression()) return true;
    parsing::reportAtCurrentSpan(YY_("memory exhausted"));
    return false;
}

int& dimensions() {
    return parsing::parserState().dimensions;
}

const char* savedSource() {
    return parsing::parserState().savedSourceName.c_str();
}

void saveSource(const char* name) {
    parsing::parserState().savedSourceName = name;
}

}  // namespace

#define BUILD(span, ...)                                                                 \
    do {                                                                                 \
        if (!build((span), [&](Ardun::ParserBuilder& builder) { builder.__VA_ARGS__; })) \
            YYABORT;                                                                     \
    } while (false)
#define SPAN(from, to) spanOf((from), (to))
#define NO_SPAN (Ardun::SourceSpan{})
}

%define api.prefix {ardun_}
%define parse.error custom
%locations
%expect 45

%union {
    // An identifier's text lives in the running parse's identifier texts, so a value stays one word
    // wide and the default reduction copies a pointer.
    const char* text;
    int32_t number;
    double floating;
}

%token T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR
%token T_ASSLSHIFT T_ASSRSHIFT T_EXCLAM T_INCREMENT T_DECREMENT T_PLUS T_MINUS T_MULT T_DIV T_MOD
%token T_OR T_XOR T_LSHIFT T_RSHIFT T_BOOL_AND T_BOOL_OR T_KW_AND T_KW_OR T_KW_XOR T_KW_IMPLY T_KW_NOT
%token T_SUP T_INF T_COS T_SIN T_EXP T_LOG T_SQRT T_RANDOM T_LN T_FABS T_POW T_CEIL T_FLOOR
%token T_FORALL T_EXISTS T_FOREACH T_SUM T_LT T_LEQ T_EQ T_NEQ T_GEQ T_GT
%token T_FOR T_WHILE T_DO T_BREAK T_CONTINUE T_SWITCH T_IF T_ELSE T_CASE T_DEFAULT T_RETURN T_ASSERT
%token T_PRIORITY T_TYPEDEF T_STRUCT T_CONST T_OLDCONST T_URGENT T_BROADCAST T_TRUE T_FALSE T_META
%token T_SYSTEM T_PROCESS T_STATE T_BRANCH T_COMMIT T_INIT T_TRANS T_SELECT T_GUARD T_SYNC T_ASSIGN
%token T_BEFORE T_AFTER T_PROGRESS T_ARROW T_UNCONTROL_ARROW T_IO T_LABELS T_DEADLOCK
%token T_EF T_EG T_AF T_AG T_LEADSTO T_RESULTSET T_EF_PLUS T_AG_PLUS T_EF_MULT T_AG_MULT
%token T_SCENARIO T_CONTROL T_CONTROL_T T_SIMULATION T_CONTROLSMC T_SIMULATE T_CONSISTENCY
%token T_SPECIFICATION T_IMPLEMENTATION T_REFINEMENT T_GANTT T_PMAX T_PROBA T_DIAMOND T_BOX T_HASH
%token T_ERROR
%token <text> T_ID T_TYPENAME
%token <number> T_NAT
%token <floating> T_FLOATING
%token T_POS_NEG_MAX T_BOOL T_INT T_CHAN T_CLOCK T_VOID T_SCALAR T_DOUBLE
%token T_NEW T_NEW_DECLARATION T_NEW_LOCAL_DECL T_NEW_INST T_NEW_SYSTEM T_NEW_PARAMETERS
%token T_NEW_INVARIANT T_NEW_GUARD T_NEW_SYNC T_NEW_ASSIGN T_NEW_SELECT T_EXPONENTIALRATE
%token T_OLD T_OLD_DECLARATION T_OLD_LOCAL_DECL T_OLD_INST T_OLD_PARAMETERS T_OLD_INVARIANT
%token T_OLD_GUARD T_OLD_ASSIGN
%token T_PROPERTY T_EXPRESSION T_EXPRESSION_LIST T_TEXT_PROCESS T_PROBABILITY T_INSTANCELINE
%token T_MESSAGE T_UPDATE T_CONDITION
%token T_MITL_AND T_MITL_OR T_MITL_NEXT T_DYNAMIC T_SPAWN T_EXIT T_NUMOF
%token 'A' 'M' 'U' 'W' 'R' '?' ':' '&' T_MAX T_MIN UOPERATOR '(' ')' '[' ']' '.' '\'' ';' ','
%token '{' '}' 'E' '\n' '\\'

%right T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR
       T_ASSLSHIFT T_ASSRSHIFT '?' ':'
%left T_BOOL_OR T_KW_OR T_KW_XOR T_KW_IMPLY
%left T_BOOL_AND T_KW_AND
%left T_OR
%left T_XOR
%left '&'
%left T_EQ T_NEQ
%left T_LT T_LEQ T_GEQ T_GT
%left T_MAX T_MIN
%left T_LSHIFT T_RSHIFT
%left T_PLUS T_MINUS
%left T_MULT T_DIV T_MOD
%right T_INCREMENT T_DECREMENT UOPERATOR
%left '(' ')' '[' '.' '\''

%type <text> NonTypeId Id
%type <number> TypePrefix VarInit FieldInitList ParameterList FieldDeclList FieldDecl FieldDeclIdList
%type <number> ArgList UnaryOp AssignOp BuiltinFunction1 BuiltinFunction2
%type <number> OptionalInstanceParameterList SyncExprList
%type <number> BoundType CmpGLE PathType ExpressionList NonEmptyExpressionList
%type <number> TIOStructCompositionList TIOCompositionList TIOConjunctionList DeclComposition

%start Kalvex

%%

Kalvex:
    T_NEW WholeModel { BUILD(@2, modelDone()); }
  | T_NEW_DECLARATION Declarations
  | T_NEW_LOCAL_DECL ProcLocalDeclList
  | T_NEW_INST Declarations
  | T_NEW_SYSTEM WholeModel
  | T_NEW_PARAMETERS ParameterList
  | T_NEW_INVARIANT Expression
  | T_EXPONENTIALRATE ExpRate
  | T_NEW_SELECT SelectList
  | T_NEW_GUARD Expression { BUILD(@2, procGuard()); }
  | T_NEW_SYNC SyncExpr
  | T_NEW_ASSIGN ExprList { BUILD(@2, procUpdate()); }
  | T_EXPRESSION Expression
  | T_EXPRESSION_LIST ExprList
  | T_PROPERTY PropertyList
  | T_TEXT_PROCESS ProcDecl
  | T_PROBABILITY Expression { BUILD(@2, procProb()); }
  | T_INSTANCELINE InstanceLineExpression
  | T_MESSAGE MessExpr
  | T_UPDATE ExprList { BUILD(@2, procLscUpdate()); }
  | T_CONDITION Expression { BUILD(@2, procCondition()); }
  | T_OLD OldWholeModel { BUILD(@2, modelDone()); }
  | T_OLD_DECLARATION OldDeclaration
  | T_OLD_LOCAL_DECL OldVarDeclList
  | T_OLD_INST Instantiations
  | T_OLD_PARAMETERS OldProcParamList
  | T_OLD_INVARIANT OldInvariant
  | T_OLD_GUARD OldGuardList { BUILD(@2, procGuard()); }
  | T_OLD_ASSIGN ExprList { BUILD(@2, procUpdate()); }
  ;

/* Declarations and types */

Declarations:
    %empty
  | Declarations FunctionDecl
  | Declarations VariableDecl
  | Declarations TypeDecl
  | Declarations ProcDecl
  | Declarations BeforeUpdateDecl
  | Declarations AfterUpdateDecl
  | Declarations Instantiation
  | Declarations PriorityDecl
  | Declarations DynamicDeclaration
  | error ';'
  ;

DynamicDeclaration:
    T_DYNAMIC NonTypeId OptionalParameterList { BUILD(SPAN(@1, @3), declDynamicTemplate($2)); } ';'
  ;

BeforeUpdateDecl:
    T_BEFORE '{' ExprList '}' { BUILD(@3, beforeUpdate()); }
  ;

AfterUpdateDecl:
    T_AFTER '{' ExprList '}' { BUILD(@3, afterUpdate()); }
  ;

OptionalParameterList:
    '(' ')'
  | '(' ParameterList ')'
  | '(' error ')'
  ;

ParameterList:
    Parameter { $$ = 1; }
  | ParameterList ',' Parameter { $$ = $1 + 1; }
  ;

Parameter:
    Type '&' NonTypeId ArrayDecl { BUILD(SPAN(@1, @4), declParameter($3, true)); }
  | Type NonTypeId ArrayDecl { BUILD(SPAN(@1, @3), declParameter($2, false)); }
  ;

VariableDecl:
    Type DeclIdList ';' { BUILD(SPAN(@1, @3), typePop()); }
  ;

DeclIdList:
    DeclId
  | DeclIdList ',' DeclId
  ;

DeclId:
    Id { BUILD(@1, typeDuplicate()); } ArrayDecl VarInit { BUILD(SPAN(@1, @4), declVar($1, $4)); }
  ;

VarInit:
    %empty { $$ = 0; }
  | T_ASSIGNMENT Initializer { $$ = 1; }
  ;

Initializer:
    Expression
  | '{' FieldInitList '}' { BUILD(SPAN(@1, @3), declInitialieserList($2)); }
  ;

FieldInitList:
    FieldInit { $$ = 1; }
  | FieldInitList ',' FieldInit { $$ = $1 + 1; }
  ;

FieldInit:
    Id ':' Initializer { BUILD(SPAN(@1, @3), declFieldInit($1)); }
  | Initializer { BUILD(@1, declFieldInit("")); }
  ;

ArrayDecl:
    { dimensions() = 0; } ArrayDecl2
  ;

ArrayDecl2:
    %empty
  | '[' Expression ']' ArrayDecl2 { BUILD(SPAN(@1, @3), typeArrayOfSize(dimensions())); }
  | '[' Type ']' { ++dimensions(); } ArrayDecl2
        {
            BUILD(SPAN(@1, @3), typeArrayOfType(dimensions()));
            --dimensions();
        }
  | '[' error ']' ArrayDecl2
  ;

TypeDecl:
    T_TYPEDEF Type TypeIdList ';' { BUILD(SPAN(@1, @4), typePop()); }
  | T_TYPEDEF error ';'
  ;

TypeIdList:
    TypeId
  | TypeIdList ',' TypeId
  ;

TypeId:
    Id { BUILD(@1, typeDuplicate()); } ArrayDecl { BUILD(SPAN(@1, @3), declTypeDef($1)); }
  ;

Type:
    T_TYPENAME { BUILD(@1, typeName(0, $1)); }
  | TypePrefix T_TYPENAME { BUILD(SPAN(@1, @2), typeName($1, $2)); }
  | T_STRUCT '{' FieldDeclList '}' { BUILD(SPAN(@1, @4), typeStruct(0, $3)); }
  | TypePrefix T_STRUCT '{' FieldDeclList '}' { BUILD(SPAN(@1, @5), typeStruct($1, $4)); }
  | T_STRUCT '{' error '}' { BUILD(SPAN(@1, @4), typeStruct(0, 0)); }
  | TypePrefix T_STRUCT '{' error '}' { BUILD(SPAN(@1, @5), typeStruct(0, 0)); }
  | T_BOOL { BUILD(@1, typeBool(0)); }
  | TypePrefix T_BOOL { BUILD(SPAN(@1, @2), typeBool($1)); }
  | T_DOUBLE { BUILD(@1, typeDouble(0)); }
  | TypePrefix T_DOUBLE { BUILD(SPAN(@1, @2), typeDouble($1)); }
  | T_INT { BUILD(@1, typeInt(0)); }
  | TypePrefix T_INT { BUILD(SPAN(@1, @2), typeInt($1)); }
  | T_INT '[' Expression ',' Expression ']' { BUILD(SPAN(@1, @6), typeBoundedInt(0)); }
  | TypePrefix T_INT '[' Expression ',' Expression ']' { BUILD(SPAN(@1, @7), typeBoundedInt($1)); }
  | T_CHAN { BUILD(@1, typeChannel(0)); }
  | TypePrefix T_CHAN { BUILD(SPAN(@1, @2), typeChannel($1)); }
  | T_CLOCK { BUILD(@1, typeClock()); }
  | T_VOID { BUILD(@1, typeVoid()); }
  | T_SCALAR '[' Expression ']' { BUILD(SPAN(@1, @4), typeScalar(0)); }
  | TypePrefix T_SCALAR '[' Expression ']' { BUILD(SPAN(@1, @5), typeScalar($1)); }
  ;

Id:
    NonTypeId
  | T_TYPENAME
  ;

NonTypeId:
    T_ID
  | 'A' { $$ = "A"; }
  | 'U' { $$ = "U"; }
  | 'W' { $$ = "W"; }
  | 'R' { $$ = "R"; }
  | 'E' { $$ = "E"; }
  | 'M' { $$ = "M"; }
  | T_SUP { $$ = "sup"; }
  | T_INF { $$ = "inf"; }
  | T_CONTROL { $$ = "control"; }
  | T_SIMULATION { $$ = "simulation"; }
  | T_REFINEMENT { $$ = "refinement"; }
  | T_CONSISTENCY { $$ = "consistency"; }
  | T_SPECIFICATION { $$ = "specification"; }
  | T_IMPLEMENTATION { $$ = "implementation"; }
  ;

FieldDeclList:
    FieldDecl
  | FieldDeclList FieldDecl { $$ = $1 + $2; }
  ;

FieldDecl:
    Type FieldDeclIdList ';'
        {
            $$ = $2;
            BUILD(SPAN(@1, @3), typePop());
        }
  ;

FieldDeclIdList:
    FieldDeclId { $$ = 1; }
  | FieldDeclIdList ',' FieldDeclId { $$ = $1 + 1; }
  ;

FieldDeclId:
    Id { BUILD(@1, typeDuplicate()); } ArrayDecl { BUILD(SPAN(@1, @3), structField($1)); }
  ;

TypePrefix:
    T_URGENT { $$ = 2; }
  | T_BROADCAST { $$ = 4; }
  | T_URGENT T_BROADCAST { $$ = 6; }
  | T_CONST { $$ = 1; }
  | T_META { $$ = 8; }
  ;

/* Expressions */

Expression:
    T_FALSE { BUILD(@1, exprFalse()); }
  | T_TRUE { BUILD(@1, exprTrue()); }
  | T_NAT { BUILD(@1, exprNar($1)); }
  | T_FLOATING { BUILD(@1, exprDouble($1)); }
  | BuiltinFunction1 '(' Expression ')' { BUILD(SPAN(@1, @4), exprBuiltinFunction1($1)); }
  | BuiltinFunction2 '(' Expression ',' Expression ')' { BUILD(SPAN(@1, @5), exprBuiltinFunction2($1)); }
  | NonTypeId { BUILD(@1, exprId($1)); }
  | Expression '(' { BUILD(SPAN(@1, @2), exprCallBegin()); } ArgList ')'
        { BUILD(SPAN(@1, @5), exprCallEnd($4)); }
  | Expression '(' { BUILD(SPAN(@1, @2), exprCallBegin()); } error ')'
        { BUILD(SPAN(@1, @5), exprCallEnd(0)); }
  | Expression '[' Expression ']' { BUILD(SPAN(@1, @4), exprArray()); }
  | Expression '[' error ']' { BUILD(SPAN(@1, @4), exprFalse()); }
  | '(' Expression ')'
  | '(' error ')' { BUILD(SPAN(@1, @3), exprFalse()); }
  | Expression T_INCREMENT { BUILD(SPAN(@1, @2), exprPostIncrement()); }
  | T_INCREMENT Expression { BUILD(SPAN(@1, @2), exprPreIncrement()); }
  | Expression T_DECREMENT { BUILD(SPAN(@1, @2), exprPostDecrement()); }
  | T_DECREMENT Expression { BUILD(SPAN(@1, @2), exprPreDecrement()); }
  | T_MINUS T_POS_NEG_MAX { BUILD(SPAN(@1, @2), exprNar(INT32_MIN)); }
  | UnaryOp Expression %prec UOPERATOR { BUILD(SPAN(@1, @2), exprUnary($1)); }
  | Expression T_LT Expression { BUILD(SPAN(@1, @3), exprBinary(LESS)); }
  | Expression T_LEQ Expression { BUILD(SPAN(@1, @3), exprBinary(LESS_EQUAL)); }
  | Expression T_EQ Expression { BUILD(SPAN(@1, @3), exprBinary(EQUAL)); }
  | Expression T_NEQ Expression { BUILD(SPAN(@1, @3), exprBinary(NOT_EQUAL)); }
  | Expression T_GT Expression { BUILD(SPAN(@1, @3), exprBinary(GREATER)); }
  | Expression T_GEQ Expression { BUILD(SPAN(@1, @3), exprBinary(GREATER_EQUAL)); }
  | Expression T_PLUS Expression { BUILD(SPAN(@1, @3), exprBinary(ADD)); }
  | Expression T_MINUS Expression { BUILD(SPAN(@1, @3), exprBinary(SUBTRACT)); }
  | Expression T_MULT Expression { BUILD(SPAN(@1, @3), exprBinary(MULTIPLY)); }
  | Expression T_DIV Expression { BUILD(SPAN(@1, @3), exprBinary(DIVIDE)); }
  | Expression T_MOD Expression { BUILD(SPAN(@1, @3), exprBinary(MODULO)); }
  | Expression '&' Expression { BUILD(SPAN(@1, @3), exprBinary(BIT_AND)); }
  | Expression T_OR Expression { BUILD(SPAN(@1, @3), exprBinary(BIT_OR)); }
  | Expression T_XOR Expression { BUILD(SPAN(@1, @3), exprBinary(BIT_XOR)); }
  | Expression T_LSHIFT Expression { BUILD(SPAN(@1, @3), exprBinary(SHIFT_LEFT)); }
  | Expression T_RSHIFT Expression { BUILD(SPAN(@1, @3), exprBinary(SHIFT_RIGHT)); }
  | Expression T_BOOL_AND Expression { BUILD(SPAN(@1, @3), exprBinary(AND)); }
  | Expression T_BOOL_OR Expression { BUILD(SPAN(@1, @3), exprBinary(OR)); }
  | Expression '?' Expression ':' Expression { BUILD(SPAN(@1, @5), exprInlineIf()); }
  | Expression '.' NonTypeId { BUILD(SPAN(@1, @3), exprDot($3)); }
  | Expression '\'' { BUILD(SPAN(@1, @2), exprUnary(RATE)); }
  | T_DEADLOCK { BUILD(@1, exprDeadlock()); }
  | Expression T_KW_IMPLY { BUILD(@1, exprUnary(NOT)); } Expression { BUILD(@3, exprBinary(OR)); }
  | Expression T_KW_AND Expression { BUILD(SPAN(@1, @3), exprBinary(AND)); }
  | Expression T_KW_OR Expression { BUILD(SPAN(@1, @3), exprBinary(OR)); }
  | Expression T_KW_XOR Expression { BUILD(SPAN(@1, @3), exprBinary(XOR)); }
  | Expression T_MIN Expression { BUILD(SPAN(@1, @3), exprBinary(MIN)); }
  | Expression T_MAX Expression { BUILD(SPAN(@1, @3), exprBinary(MAX)); }
  | T_SUM '(' Id ':' Type ')' { BUILD(SPAN(@1, @6), exprSumBegin($3)); } Expression %prec T_ASSIGNMENT
        { BUILD(SPAN(@1, @8), exprSumEnd($3)); }
  | T_FORALL '(' Id ':' Type ')' { BUILD(SPAN(@1, @6), exprForAllBegin($3)); } Expression %prec T_ASSIGNMENT
        { BUILD(SPAN(@1, @8), exprForAllEnd($3)); }
  | T_EXISTS '(' Id ':' Type ')' { BUILD(SPAN(@1, @6), exprExistsBegin($3)); } Expression %prec T_ASSIGNMENT
        { BUILD(SPAN(@1, @8), exprExistsEnd($3)); }
  | DynamicExpression
  | Assignment
  ;

DynamicExpression:
    T_SPAWN NonTypeId { BUILD(SPAN(@1, @2), exprId($2)); } '(' ArgList ')'
        { BUILD(SPAN(@1, @6), exprSpawn($5)); }
  | T_EXIT '(' ')' { BUILD(SPAN(@1, @3), exprExit()); }
  | T_NUMOF '(' NonTypeId ')' { BUILD(@1, exprId($3)); } { BUILD(SPAN(@1, @5), exprNumOf()); }
  | T_FORALL '(' Id ':' NonTypeId
        {
            BUILD(SPAN(@1, @5), exprId($5));
            BUILD(SPAN(@1, @5), exprForAllDynamicBegin($3, $5));
        }
    ')' Expression { BUILD(SPAN(@1, @8), exprForAllDynamicEnd()); }
  | T_EXISTS '(' Id ':' NonTypeId
        {
            BUILD(SPAN(@1, @5), exprId($5));
            BUILD(SPAN(@1, @5), exprExistsAllDynamicBegin($3, $5));
        }
    ')' Expression { BUILD(SPAN(@1, @8), exprExistsAllDynamicEnd()); }
  | T_SUM '(' Id ':' NonTypeId
        {
            BUILD(SPAN(@1, @5), exprId($5));
            BUILD(SPAN(@1, @5), exprSumDynamicBegin($3, $5));
        }
    ')' Expression { BUILD(SPAN(@1, @8), exprSumDynamicEnd()); }
  | T_FOREACH '(' Id ':' NonTypeId
        {
            BUILD(SPAN(@1, @5), exprId($5));
            BUILD(SPAN(@1, @5), exprForeachDynamicBegin($3, $5));
        }
    ')' Expression { BUILD(SPAN(@1, @8), exprForeachDynamicEnd()); }
  ;

Assignment:
    Expression AssignOp Expression { BUILD(SPAN(@1, @3), exprAssignment($2)); }
  ;

AssignOp:
    T_ASSIGNMENT { $$ = ASSIGN; }
  | T_ASSPLUS { $$ = ASSIGN_ADD; }
  | T_ASSMINUS { $$ = ASSIGN_SUBTRACT; }
  | T_ASSDIV { $$ = ASSIGN_DIVIDE; }
  | T_ASSMOD { $$ = ASSIGN_MODULO; }
  | T_ASSMULT { $$ = ASSIGN_MULTIPLY; }
  | T_ASSAND { $$ = ASSIGN_AND; }
  | T_ASSOR { $$ = ASSIGN_OR; }
  | T_ASSXOR { $$ = ASSIGN_XOR; }
  | T_ASSLSHIFT { $$ = ASSIGN_SHIFT_LEFT; }
  | T_ASSRSHIFT { $$ = ASSIGN_SHIFT_RIGHT; }
  ;

UnaryOp:
    T_MINUS { $$ = SUBTRACT; }
  | T_PLUS { $$ = ADD; }
  | T_EXCLAM { $$ = NOT; }
  | T_KW_NOT { $$ = NOT; }
  ;

BuiltinFunction1:
    T_COS { $$ = COS; }
  | T_SIN { $$ = SIN; }
  | T_EXP { $$ = EXP; }
  | T_LOG { $$ = LOG; }
  | T_SQRT { $$ = SQRT; }
  | T_RANDOM { $$ = RANDOM; }
  | T_LN { $$ = LN; }
  | T_FABS { $$ = FABS; }
  | T_CEIL { $$ = CEIL; }
  | T_FLOOR { $$ = FLOOR; }
  ;

BuiltinFunction2:
    T_POW { $$ = POW; }
  ;

ArgList:
    %empty { $$ = 0; }
  | Expression { $$ = 1; }
  | ArgList ',' Expression { $$ = $1 + 1; }
  ;

ExprList:
    Expression
  | ExprList ',' Expression { BUILD(SPAN(@1, @3), exprComma()); }
  ;

/* Functions and statements */

FunctionDecl:
    Type Id OptionalParameterList '{' { BUILD(SPAN(@1, @2), declFuncBegin($2)); }
    BlockLocalDeclList StatementList '}' { BUILD(@8, declFuncEnd()); }
  ;

Block:
    '{' { BUILD(@1, openBlock()); } BlockLocalDeclList StatementList '}' { BUILD(SPAN(@2, @4), closeBlock()); }
  ;

BlockLocalDeclList:
    %empty
  | BlockLocalDeclList VariableDecl
  | BlockLocalDeclList TypeDecl
  ;

StatementList:
    %empty
  | StatementList Statement
  | StatementList error ';'
  ;

Statement:
    Block
  | ';' { BUILD(@1, emptyStatement()); }
  | Expression ';' { BUILD(SPAN(@1, @2), exprStatement()); }
  | T_FOR '(' ExprList ';' ExprList ';' ExprList ')' { BUILD(SPAN(@1, @8), forBegin()); } Statement
        { BUILD(@9, forEnd()); }
  | T_FOR '(' Id ':' Type ')' { BUILD(SPAN(@1, @6), iterationBegin($3)); } Statement
        { BUILD(@7, iterationEnd($3)); }
  | T_FOR '(' error ')' Statement
  | T_WHILE '(' { BUILD(SPAN(@1, @2), whileBegin()); } ExprList ')' Statement
        { BUILD(SPAN(@3, @4), whileEnd()); }
  | T_WHILE '(' error ')' Statement
  | T_DO { BUILD(@1, doWhileBegin()); } Statement T_WHILE '(' ExprList ')' ';'
        { BUILD(SPAN(@2, @7), doWhileEnd()); }
  | T_IF '(' { BUILD(SPAN(@1, @2), ifBegin()); } ExprList ')' Statement ElsePart
  | T_BREAK ';' { BUILD(SPAN(@1, @2), breakStatement()); }
  | T_CONTINUE ';' { BUILD(SPAN(@1, @2), continueStatement()); }
  | T_SWITCH '(' ExprList ')' { BUILD(SPAN(@1, @4), switchStatement()); } '{' SwitchCaseList '}'
        { BUILD(SPAN(@5, @7), switchEnd()); }
  | T_RETURN Expression ';' { BUILD(SPAN(@1, @3), returnStatement(true)); }
  | T_RETURN ';' { BUILD(SPAN(@1, @2), returnStatement(false)); }
  | T_ASSERT Expression ';' { BUILD(SPAN(@1, @2), assertStatement()); }
  ;

ElsePart:
    %empty { BUILD(NO_SPAN, ifEnd(false)); }
  | T_ELSE { BUILD(@1, ifElse()); } Statement { BUILD(@2, ifEnd(true)); }
  ;

SwitchCaseList:
    SwitchCase
  | SwitchCaseList SwitchCase
  ;

SwitchCase:
    T_CASE Expression ':' { BUILD(SPAN(@1, @3), caseBegin()); } StatementList { BUILD(@4, caseEnd()); }
  | T_CASE error ':' { BUILD(SPAN(@1, @3), caseBegin()); } StatementList { BUILD(@4, caseEnd()); }
  | T_DEFAULT ':' { BUILD(SPAN(@1, @2), defaultBegin()); } StatementList { BUILD(@3, defaultEnd()); }
  | T_DEFAULT error ':' { BUILD(SPAN(@1, @3), defaultBegin()); } StatementList { BUILD(@4, defaultEnd()); }
  ;

/* Templates, locations, edges and labels */

WholeModel:
    Declarations System
  ;

ProcDecl:
    T_PROCESS Id OptionalParameterList '{' { BUILD(SPAN(@1, @4), procBegin($2, true, "", "")); }
    ProcBody '}' { BUILD(SPAN(@6, @7), procEnd()); }
  ;

ProcBody:
    ProcLocalDeclList States LocFlags Init Transitions
  | ProcLocalDeclList States Branches LocFlags Init Transitions
  | %empty
  ;

ProcLocalDeclList:
    %empty
  | ProcLocalDeclList FunctionDecl
  | ProcLocalDeclList VariableDecl
  | ProcLocalDeclList TypeDecl
  ;

States:
    T_STATE StateDeclList ';'
  | error ';'
  ;

StateDeclList:
    StateDecl
  | StateDeclList ',' StateDecl
  ;

StateDecl:
    NonTypeId { BUILD(@1, procState($1, false, false)); }
  | NonTypeId '{' Expression '}' { BUILD(SPAN(@1, @4), procState($1, true, false)); }
  | NonTypeId '[' ExpRate ']' { BUILD(SPAN(@1, @4), procState($1, false, true)); }
  | NonTypeId '{' error '}' { BUILD(SPAN(@1, @4), procState($1, false, false)); }
  ;

Branches:
    T_BRANCH BranchDeclList ';'
  ;

BranchDeclList:
    BranchDecl
  | BranchDeclList ',' BranchDecl
  ;

BranchDecl:
    NonTypeId { BUILD(@1, procBranchpoint($1)); }
  ;

Init:
    T_INIT NonTypeId ';' { BUILD(SPAN(@1, @3), procStateInit($2)); }
  | error ';'
  ;

Transitions:
    %empty
  | T_TRANS TransitionList ';'
  | T_TRANS error ';'
  ;

TransitionList:
    Transition
  | TransitionList ',' TransitionOpt
  ;

Transition:
    NonTypeId T_ARROW NonTypeId '{' { BUILD(SPAN(@1, @3), procEdgeBegin($1, $3, true, "")); }
    Select Guard Sync Assign '}'
        {
            saveSource($1);
            BUILD(SPAN(@1, @8), procEdgeEnd($1, $3));
        }
  | NonTypeId T_UNCONTROL_ARROW NonTypeId '{' { BUILD(SPAN(@1, @3), procEdgeBegin($1, $3, false, "")); }
    Select Guard Sync Assign '}'
        {
            saveSource($1);
            BUILD(SPAN(@1, @8), procEdgeEnd($1, $3));
        }
  | NonTypeId T_ARROW NonTypeId { BUILD(SPAN(@1, @3), procEdgeBegin($1, $3, true, "")); }
    '[' Expression ']'
        {
            BUILD(@2, procProb());
            BUILD(SPAN(@1, @6), procEdgeEnd($1, $3));
        }
  ;

TransitionOpt:
    T_ARROW NonTypeId '{' { BUILD(SPAN(@1, @2), procEdgeBegin(savedSource(), $2, true, "")); }
    Select Guard Sync Assign '}' { BUILD(SPAN(@1, @7), procEdgeEnd(savedSource(), $2)); }
  | T_UNCONTROL_ARROW NonTypeId '{' { BUILD(SPAN(@1, @2), procEdgeBegin(savedSource(), $2, false, "")); }
    Select Guard Sync Assign '}' { BUILD(SPAN(@1, @7), procEdgeEnd(savedSource(), $2)); }
  | Transition
  ;

Select:
    %empty
  | T_SELECT SelectList ';'
  ;

SelectList:
    Id ':' Type { BUILD(SPAN(@1, @3), procSelect($1)); }
  | SelectList ',' Id ':' Type { BUILD(SPAN(@3, @5), procSelect($3)); }
  ;

Guard:
    %empty
  | T_GUARD Expression ';' { BUILD(@2, procGuard()); }
  | T_GUARD Expression error ';' { BUILD(SPAN(@2, @3), procGuard()); }
  | T_GUARD error ';'
  ;

Sync:
    %empty
  | T_SYNC SyncExpr ';'
  | T_SYNC error ';'
  ;

SyncExpr:
    Expression { BUILD(@1, procSync(2)); }
  | Expression T_EXCLAM { BUILD(SPAN(@1, @2), procSync(1)); }
  | Expression error T_EXCLAM { BUILD(SPAN(@1, @2), procSync(1)); }
  | Expression '?' { BUILD(SPAN(@1, @2), procSync(0)); }
  | Expression error '?' { BUILD(SPAN(@1, @2), procSync(0)); }
  ;

MessExpr:
    Expression { BUILD(@1, procMessage(0)); }
  | Expression error { BUILD(@1, procMessage(0)); }
  ;

Assign:
    %empty
  | T_ASSIGN ExprList ';' { BUILD(@2, procUpdate()); }
  | T_ASSIGN error ';'
  ;

LocFlags:
    %empty
  | LocFlags Commit
  | LocFlags Urgent
  ;

Commit:
    T_COMMIT CStateList ';'
  | T_COMMIT error ';'
  ;

Urgent:
    T_URGENT UStateList ';'
  | T_URGENT error ';'
  ;

CStateList:
    NonTypeId { BUILD(@1, procStateCommit($1)); }
  | CStateList ',' NonTypeId { BUILD(SPAN(@1, @3), procStateCommit($3)); }
  ;

UStateList:
    NonTypeId { BUILD(@1, procStateUrgent($1)); }
  | UStateList ',' NonTypeId { BUILD(SPAN(@1, @3), procStateUrgent($3)); }
  ;

ExpRate:
    Expression
  | Expression ':' Expression { BUILD(SPAN(@1, @3), exprBinary(FRACTION)); }
  ;

InstanceLineExpression:
    NonTypeId { BUILD(@1, instanceName($1, false)); }
  | NonTypeId '(' { BUILD(@1, instanceNameBegin($1)); } ArgList ')'
        { BUILD(SPAN(@1, @5), instancNameEnd($1, $4)); }
  ;

/* Instantiation and the system definition */

Instantiations:
    %empty
  | Instantiations Instantiation
  | error ';'
  ;

Instantiation:
    NonTypeId OptionalInstanceParameterList T_ASSIGNMENT NonTypeId '('
        { BUILD(SPAN(@1, @4), instantiationBegin($1, $2, $4)); }
    ArgList ')' ';' { BUILD(SPAN(@1, @9), instantiationEnd($1, $2, $4, $7)); }
  ;

OptionalInstanceParameterList:
    %empty { $$ = 0; }
  | '(' ')' { $$ = 0; }
  | '(' ParameterList ')' { $$ = $2; }
  ;

System:
    SysDecl IODecl Progress GanttDecl
  ;

PriorityDecl:
    T_CHAN T_PRIORITY ChannelList ';'
  | T_CHAN T_PRIORITY error ';'
  ;

ChannelList:
    ChanElement { BUILD(@1, beginChanPriority()); }
  | ChannelList ',' ChanElement { BUILD(SPAN(@1, @3), addChanPriority(',')); }
  | ChannelList T_LT ChanElement { BUILD(SPAN(@1, @3), addChanPriority('<')); }
  ;

ChanElement:
    ChanExpression
  | T_DEFAULT { BUILD(@1, defaultChanPriority()); }
  ;

ChanExpression:
    NonTypeId { BUILD(@1, exprId($1)); }
  | ChanExpression '[' Expression ']' { BUILD(SPAN(@1, @4), exprArray()); }
  ;

SysDecl:
    T_SYSTEM ProcessList ';'
  | T_SYSTEM error ';'
  ;

IODecl:
    %empty
  | IODecl T_IO NonTypeId OptionalInstanceParameterList '{' SyncExprList '}'
        { BUILD(SPAN(@1, @7), declIO($3, $4, $6)); }
  ;

SyncExprList:
    IOSyncExpr { $$ = 1; }
  | SyncExprList ',' IOSyncExpr { $$ = $1 + 1; }
  ;

IOSyncExpr:
    ChanExpression { BUILD(@1, exprSync(2)); }
  | ChanExpression T_EXCLAM { BUILD(SPAN(@1, @2), exprSync(1)); }
  | ChanExpression error T_EXCLAM { BUILD(SPAN(@1, @2), exprSync(1)); }
  | ChanExpression '?' { BUILD(SPAN(@1, @2), exprSync(0)); }
  | ChanExpression error '?' { BUILD(SPAN(@1, @2), exprSync(0)); }
  ;

ProcessList:
    NonTypeId { BUILD(@1, process($1)); }
  | ProcessList ',' NonTypeId { BUILD(@3, process($3)); }
  | ProcessList ProcLessThan NonTypeId { BUILD(@3, process($3)); }
  ;

ProcLessThan:
    T_LT { BUILD(@1, incProcPriority()); }
  ;

Progress:
    %empty
  | T_PROGRESS '{' ProgressMeasureList '}'
  ;

ProgressMeasureList:
    %empty
  | ProgressMeasureList Expression ':' Expression ';' { BUILD(SPAN(@2, @4), declProgress(true)); }
  | ProgressMeasureList Expression ';' { BUILD(@2, declProgress(false)); }
  ;

GanttDecl:
    %empty
  | T_GANTT '{' GanttDef '}'
  ;

GanttDef:
    %empty
  | GanttDef NonTypeId { BUILD(@2, ganttDeclStart($2)); } GanttArgs ':' GanttExprList ';'
        { BUILD(SPAN(@2, @6), ganttDeclEnd()); }
  ;

GanttArgs:
    %empty
  | '(' GanttDeclSelect ')'
  ;

GanttDeclSelect:
    Id ':' Type { BUILD(SPAN(@1, @3), ganttDeclSelect($1)); }
  | GanttDeclSelect ',' Id ':' Type { BUILD(SPAN(@3, @5), ganttDeclSelect($3)); }
  ;

GanttExprList:
    GanttExpr
  | GanttExprList ',' GanttExpr
  ;

GanttExpr:
    Expression T_ARROW Expression
        {
            BUILD(SPAN(@1, @3), ganttStart());
            BUILD(SPAN(@1, @3), ganttEntryEnd());
        }
  | T_FOR { BUILD(@1, ganttStart()); } '(' GanttEntrySelect ')' Expression T_ARROW Expression
        { BUILD(SPAN(@1, @7), ganttEntryEnd()); }
  ;

GanttEntrySelect:
    Id ':' Type { BUILD(SPAN(@1, @3), ganttEntrySelect($1)); }
  | GanttEntrySelect ',' Id ':' Type { BUILD(SPAN(@3, @5), ganttEntrySelect($3)); }
  ;

/* Queries */

PropertyList:
    PropertyList2 Property
  ;

PropertyList2:
    %empty
  | PropertyList2 Property '\n'
  ;

Property:
    %empty
  | PropertyExpr
  | SupPrefix NonEmptyExpressionList
        {
            BUILD(SPAN(@1, @2), exprNary(LIST, $2));
            BUILD(SPAN(@1, @2), exprBinary(SUP));
            BUILD(SPAN(@1, @2), property());
        }
  | InfPrefix NonEmptyExpressionList
        {
            BUILD(SPAN(@1, @2), exprNary(LIST, $2));
            BUILD(SPAN(@1, @2), exprBinary(INF));
            BUILD(SPAN(@1, @2), property());
        }
  ;

SupPrefix:
    T_SUP ':' { BUILD(SPAN(@1, @2), exprTrue()); }
  | T_SUP '{' Expression '}' ':'
  ;

InfPrefix:
    T_INF ':' { BUILD(SPAN(@1, @2), exprTrue()); }
  | T_INF '{' Expression '}' ':'
  ;

PropertyExpr:
    SubProperty { BUILD(@1, property()); }
  | T_AG_MULT Expression
        {
            BUILD(SPAN(@1, @2), exprUnary(AG_STAR));
            BUILD(SPAN(@1, @2), property());
        }
  | T_EF_MULT Expression
        {
            BUILD(SPAN(@1, @2), exprUnary(EF_STAR));
            BUILD(SPAN(@1, @2), property());
        }
  | T_PMAX Expression
        {
            BUILD(SPAN(@1, @2), exprUnary(PMAX));
            BUILD(SPAN(@1, @2), property());
        }
  | T_CONTROL ':' SubProperty
        {
            BUILD(SPAN(@1, @3), exprUnary(CONTROL));
            BUILD(SPAN(@1, @3), property());
        }
  | T_CONTROLSMC ':' SMCPartProperty '\\' PeltoPartProperty
        {
            BUILD(SPAN(@1, @5), exprBinary(CONTROL_SMC));
            BUILD(SPAN(@1, @5), property());
        }
  | T_CONTROL_T T_MULT '(' Expression ',' Expression ')' ':' SubProperty
        {
            BUILD(SPAN(@1, @9), exprTernary(CONTROL_T_BOUNDED2, false));
            BUILD(SPAN(@1, @9), property());
        }
  | T_CONTROL_T T_MULT '(' Expression ')' ':' SubProperty
        {
            BUILD(SPAN(@1, @7), exprBinary(CONTROL_T_BOUNDED));
            BUILD(SPAN(@1, @7), property());
        }
  | T_CONTROL_T T_MULT ':' SubProperty
        {
            BUILD(SPAN(@1, @4), exprUnary(CONTROL_T));
            BUILD(SPAN(@1, @4), property());
        }
  | T_EF T_CONTROL ':' SubProperty
        {
            BUILD(SPAN(@1, @4), exprUnary(EF_CONTROL));
            BUILD(SPAN(@1, @4), property());
        }
  | BracketExprList T_CONTROL ':' SubProperty
        {
            BUILD(SPAN(@1, @4), exprBinary(CONTROL_PAIR));
            BUILD(SPAN(@1, @4), property());
        }
  | T_SIMULATION ':' SysComposition RestrictionList T_LEQ SysComposition
        {
            BUILD(SPAN(@3, @6), exprBinary(SIMULATION_LE));
            BUILD(SPAN(@1, @6), property());
        }
  | T_SIMULATION ':' SysComposition T_GEQ SysComposition RestrictionList
        {
            BUILD(SPAN(@3, @6), exprBinary(SIMULATION_GE));
            BUILD(SPAN(@1, @6), property());
        }
  | T_REFINEMENT ':' TIOSystem T_LEQ TIOSystem
        {
            BUILD(SPAN(@3, @5), exprBinary(REFINEMENT_LE));
            BUILD(SPAN(@1, @5), property());
        }
  | T_REFINEMENT ':' TIOSystem T_GEQ TIOSystem
        {
            BUILD(SPAN(@3, @5), exprBinary(REFINEMENT_GE));
            BUILD(SPAN(@1, @5), property());
        }
  | T_CONSISTENCY ':' TIOSystem { BUILD(SPAN(@1, @3), property()); }
  | T_SPECIFICATION ':' TIOSystem
        {
            BUILD(SPAN(@1, @3), exprUnary(SPECIFICATION));
            BUILD(SPAN(@1, @3), property());
        }
  | T_IMPLEMENTATION ':' TIOSystem
        {
            BUILD(SPAN(@1, @3), exprUnary(IMPLEMENTATION));
            BUILD(SPAN(@1, @3), property());
        }
  | T_SCENARIO ':' NonTypeId
        {
            BUILD(SPAN(@1, @3), scenario($3));
            BUILD(SPAN(@1, @3), exprScenario($3));
            BUILD(SPAN(@1, @3), property());
        }
  | T_PROBA '[' BoundType ']' '(' PathType Expression ')' CmpGLE T_FLOATING
        {
            BUILD(SPAN(@1, @10), exprProbaQualitative($3, $6, $9, $10));
            BUILD(SPAN(@1, @10), property());
        }
  | T_PROBA '[' BoundType ']' '(' PathType Expression ')'
        {
            BUILD(SPAN(@1, @8), exprProbaQuantitative($3, $6, false));
            BUILD(SPAN(@1, @8), property());
        }
  | T_PROBA '[' BoundType ']' '(' Expression 'U' Expression ')'
        {
            BUILD(SPAN(@1, @9), exprProbaQuantitative($3, DIAMOND, true));
            BUILD(SPAN(@1, @9), property());
        }
  | T_PROBA '[' BoundType ']' '(' PathType Expression ')' T_GEQ
    T_PROBA '[' BoundType ']' '(' PathType Expression ')'
        {
            BUILD(SPAN(@1, @17), exprProbaCompare($3, $6, $12, $15));
            BUILD(SPAN(@1, @17), property());
        }
  | T_SIMULATE T_NAT '[' BoundType ']' '{' NonEmptyExpressionList '}'
        {
            BUILD(SPAN(@1, @8), exprSimulate($2, $4, $7, false, 0));
            BUILD(SPAN(@1, @8), property());
        }
  | T_SIMULATE T_NAT '[' BoundType ']' '{' NonEmptyExpressionList '}' ':' Expression
        {
            BUILD(SPAN(@1, @10), exprSimulate($2, $4, $7, true, 0));
            BUILD(SPAN(@1, @10), property());
        }
  | T_SIMULATE T_NAT '[' BoundType ']' '{' NonEmptyExpressionList '}' ':' T_NAT ':' Expression
        {
            BUILD(SPAN(@1, @12), exprSimulate($2, $4, $7, true, $10));
            BUILD(SPAN(@1, @12), property());
        }
  | 'E' '[' BoundType ';' Expression ']' '(' Id ':' Expression ')'
        {
            BUILD(SPAN(@1, @11), exprProbaExpected($3, $8));
            BUILD(SPAN(@1, @11), property());
        }
  | T_PROBA MITLExpression
        {
            BUILD(SPAN(@1, @2), exprMitlUntil());
            BUILD(SPAN(@1, @2), property());
        }
  ;

SubProperty:
    T_AF Expression { BUILD(SPAN(@1, @2), exprUnary(AF)); }
  | T_AG '(' Expression BoolOrKWAnd T_AF Expression ')'
        {
            BUILD(SPAN(@5, @6), exprUnary(AF));
            BUILD(SPAN(@3, @6), exprBinary(AND));
            BUILD(SPAN(@1, @7), exprUnary(AG));
        }
  | T_AG Expression { BUILD(SPAN(@1, @2), exprUnary(AG)); }
  | T_EF Expression { BUILD(SPAN(@1, @2), exprUnary(EF)); }
  | T_EG Expression { BUILD(SPAN(@1, @2), exprUnary(EG)); }
  | Expression T_LEADSTO Expression { BUILD(SPAN(@1, @3), exprBinary(LEADS_TO)); }
  | 'A' '[' Expression 'U' Expression ']' { BUILD(SPAN(@1, @6), exprBinary(A_UNTIL)); }
  | 'A' '[' Expression 'W' Expression ']' { BUILD(SPAN(@1, @6), exprBinary(A_WEAK_UNTIL)); }
  ;

BoolOrKWAnd:
    T_KW_AND
  | T_BOOL_AND
  ;

PeltoPartProperty:
    T_CONTROL ':' SubProperty { BUILD(SPAN(@1, @3), exprUnary(CONTROL)); }
  ;

SMCPartProperty:
    T_PROBA '[' BoundType ']' '(' PathType Expression ')'
        { BUILD(SPAN(@1, @8), exprProbaQuantitative($3, $6, false)); }
  ;

MITLExpression:
    Expression { BUILD(@1, exprMitlAtom()); }
  | '(' MITLExpression 'U' '[' T_NAT ';' T_NAT ']' MITLExpression ')'
        { BUILD(SPAN(@1, @10), exprMitlUntil($5, $7)); }
  | '(' MITLExpression 'R' '[' T_NAT ';' T_NAT ']' MITLExpression ')'
        { BUILD(SPAN(@1, @10), exprMitlRelease($5, $7)); }
  | '(' MITLExpression T_MITL_AND MITLExpression ')' { BUILD(SPAN(@1, @5), exprMitlConj()); }
  | '(' MITLExpression T_MITL_OR MITLExpression ')' { BUILD(SPAN(@1, @5), exprMitlDisj()); }
  | '(' T_MITL_NEXT MITLExpression ')' { BUILD(SPAN(@1, @4), exprMitlNext()); }
  | '(' T_DIAMOND '[' T_NAT ';' T_NAT ']' MITLExpression ')' { BUILD(SPAN(@1, @4), exprMitlDiamond($4, $6)); }
  | '(' T_BOX '[' T_NAT ';' T_NAT ']' MITLExpression ')' { BUILD(SPAN(@1, @4), exprMitlBox($4, $6)); }
  | T_FORALL '{' Id ':' NonTypeId
        {
            BUILD(SPAN(@1, @5), exprId($5));
            BUILD(SPAN(@1, @5), exprMITLDynamicForAllBegin($3, $5));
        }
    '}' MITLExpression { BUILD(SPAN(@1, @8), exprMITLDynamicForAllEnd()); }
  | T_EXISTS '{' Id ':' NonTypeId
        {
            BUILD(SPAN(@1, @5), exprId($5));
            BUILD(SPAN(@1, @5), exprMITLDynamicExistsBegin($3, $5));
        }
    '}' MITLExpression { BUILD(SPAN(@1, @8), exprMITLDynamicExistsEnd()); }
  ;

BoundType:
    T_LEQ Expression { $$ = 1; }
  | T_HASH T_LEQ Expression { $$ = 0; }
  | Expression T_LEQ Expression { $$ = 2; }
  ;

CmpGLE:
    T_GEQ { $$ = GREATER_EQUAL; }
  | T_LEQ { $$ = LESS_EQUAL; }
  ;

PathType:
    T_BOX { $$ = BOX; }
  | T_DIAMOND { $$ = DIAMOND; }
  ;

TIOSystem:
    IdExpr
        {
            BUILD(@1, exprTrue());
            BUILD(@1, exprUnary(AG));
            BUILD(@1, exprBinary(CONSISTENCY));
        }
  | '(' TIOSystem TIOOptionalProperty ')' { BUILD(SPAN(@2, @3), exprBinary(CONSISTENCY)); }
  | '(' TIOStructComposition TIOOptionalProperty ')' { BUILD(@2, exprBinary(CONSISTENCY)); }
  | '(' TIOComposition TIOOptionalProperty ')' { BUILD(SPAN(@2, @3), exprBinary(CONSISTENCY)); }
  | '(' TIOConjunction TIOOptionalProperty ')' { BUILD(SPAN(@2, @3), exprBinary(CONSISTENCY)); }
  | '(' TIOQuotient TIOOptionalProperty ')' { BUILD(SPAN(@2, @3), exprBinary(CONSISTENCY)); }
  ;

IdExpr:
    NonTypeId { BUILD(@1, exprId($1)); }
  ;

TIOStructComposition:
    TIOStructCompositionList { BUILD(@1, exprNary(PROCESS_PLUS, $1)); }
  ;

TIOComposition:
    TIOCompositionList { BUILD(@1, exprNary(PROCESS_PARALLEL, $1)); }
  ;

TIOConjunction:
    TIOConjunctionList { BUILD(@1, exprNary(PROCESS_AND, $1)); }
  ;

TIOQuotient:
    TIOSystem '\\' TIOSystem { BUILD(SPAN(@1, @3), exprBinary(PROCESS_BACKSLASH)); }
  ;

TIOStructCompositionList:
    IdExpr T_PLUS IdExpr { $$ = 2; }
  | TIOStructCompositionList T_PLUS IdExpr { $$ = $1 + 1; }
  ;

TIOCompositionList:
    TIOSystem T_BOOL_OR TIOSystem { $$ = 2; }
  | TIOCompositionList T_BOOL_OR TIOSystem { $$ = $1 + 1; }
  ;

TIOConjunctionList:
    TIOSystem T_BOOL_AND TIOSystem { $$ = 2; }
  | TIOConjunctionList T_BOOL_AND TIOSystem { $$ = $1 + 1; }
  ;

TIOOptionalProperty:
    %empty
        {
            BUILD(@0, exprTrue());
            BUILD(@0, exprUnary(AG));
        }
  | ':' SubProperty
  ;

RestrictionList:
    %empty
        {
            BUILD(@0, exprNary(LIST, 0));
            BUILD(@0, exprBinary(PROCESS_CHANNELS));
        }
  | '\\' '{' ExpressionList '}'
        {
            BUILD(SPAN(@1, @4), exprNary(LIST, $3));
            BUILD(SPAN(@1, @4), exprBinary(PROCESS_CHANNELS));
        }
  ;

SysComposition:
    NonTypeId
        {
            BUILD(@1, exprId($1));
            BUILD(@1, exprNary(LIST, 1));
        }
  | '(' DeclComposition ')' { BUILD(SPAN(@1, @3), exprNary(LIST, $2)); }
  ;

DeclComposition:
    NonTypeId
        {
            BUILD(@1, exprId($1));
            $$ = 1;
        }
  | DeclComposition T_BOOL_OR NonTypeId
        {
            BUILD(SPAN(@1, @3), exprId($3));
            $$ = $1 + 1;
        }
  ;

BracketExprList:
    '{' ExpressionList '}' { BUILD(SPAN(@1, @3), exprNary(LIST, $2)); }
  ;

ExpressionList:
    %empty { $$ = 0; }
  | NonEmptyExpressionList
  ;

NonEmptyExpressionList:
    Expression { $$ = 1; }
  | NonEmptyExpressionList ',' Expression { $$ = $1 + 1; }
  ;

/* The old syntax */

OldWholeModel:
    OldDeclaration Instantiations System
  ;

OldDeclaration:
    %empty
  | OldDeclaration OldVarDecl
  | OldDeclaration OldProcDecl
  ;

OldVarDecl:
    VariableDecl
  | T_OLDCONST { BUILD(@1, typeInt(1)); } OldConstDeclIdList ';' { BUILD(SPAN(@1, @3), typePop()); }
  | T_OLDCONST error ';'
  ;

OldConstDeclIdList:
    OldConstDeclId
  | OldConstDeclIdList ',' OldConstDeclId
  ;

OldConstDeclId:
    NonTypeId { BUILD(@1, typeDuplicate()); } ArrayDecl Initializer { BUILD(SPAN(@1, @4), declVar($1, true)); }
  ;

OldProcDecl:
    T_PROCESS Id OldProcParams '{' { BUILD(SPAN(@1, @4), procBegin($2, true, "", "")); }
    OldProcBody '}' { BUILD(SPAN(@5, @6), procEnd()); }
  | T_PROCESS Id OldProcParams error '{' { BUILD(SPAN(@1, @5), procBegin($2, true, "", "")); }
    OldProcBody '}' { BUILD(SPAN(@6, @7), procEnd()); }
  | T_PROCESS Id error '{' { BUILD(SPAN(@1, @4), procBegin($2, true, "", "")); }
    OldProcBody '}' { BUILD(SPAN(@5, @6), procEnd()); }
  | T_PROCESS error '{' { BUILD(SPAN(@1, @3), procBegin("_", true, "", "")); }
    OldProcBody '}' { BUILD(SPAN(@4, @5), procEnd()); }
  | T_PROCESS Id '{' { BUILD(SPAN(@1, @3), procBegin($2, true, "", "")); }
    OldProcBody '}' { BUILD(SPAN(@4, @5), procEnd()); }
  ;

OldProcParams:
    '(' ')'
  | '(' OldProcParamList ')'
  | '(' error ')'
  ;

OldProcParamList:
    OldProcParam { BUILD(@1, typePop()); }
  | OldProcConstParam
  | OldProcParamList ';' OldProcParam { BUILD(SPAN(@1, @3), typePop()); }
  | OldProcParamList ';' OldProcConstParam
  ;

OldProcParam:
    Type { BUILD(@1, typeDuplicate()); } NonTypeId ArrayDecl { BUILD(SPAN(@1, @4), declParameter($3, true)); }
  | OldProcParam { BUILD(@1, typeDuplicate()); } ',' NonTypeId ArrayDecl
        { BUILD(SPAN(@1, @5), declParameter($4, true)); }
  ;

OldProcConstParam:
    T_OLDCONST { BUILD(@1, typeInt(1)); } NonTypeId ArrayDecl { BUILD(SPAN(@3, @4), declParameter($3, false)); }
  | OldProcConstParam ',' { BUILD(@1, typeInt(1)); } NonTypeId ArrayDecl
        { BUILD(SPAN(@4, @5), declParameter($4, false)); }
  ;

OldProcBody:
    OldVarDeclList OldStates LocFlags Init OldTransitions
  ;

OldVarDeclList:
    %empty
  | OldVarDeclList OldVarDecl
  ;

OldStates:
    T_STATE OldStateDeclList ';'
  | error ';'
  ;

OldStateDeclList:
    OldStateDecl
  | OldStateDeclList ',' OldStateDecl
  ;

OldStateDecl:
    NonTypeId { BUILD(@1, procState($1, false, false)); }
  | NonTypeId '{' OldInvariant '}' { BUILD(SPAN(@1, @4), procState($1, true, false)); }
  ;

OldInvariant:
    Expression
  | Expression error ','
  | OldInvariant ',' Expression { BUILD(SPAN(@1, @3), exprBinary(AND)); }
  ;

OldTransitions:
    %empty
  | T_TRANS OldTransitionList ';'
  | T_TRANS error ';'
  ;

OldTransitionList:
    OldTransition
  | OldTransitionList ',' OldTransitionOpt
  ;

OldTransition:
    NonTypeId T_ARROW NonTypeId '{' { BUILD(SPAN(@1, @3), procEdgeBegin($1, $3, true, "")); }
    OldGuard Sync Assign '}'
        {
            saveSource($1);
            BUILD(SPAN(@1, @8), procEdgeEnd($1, $3));
        }
  ;

OldTransitionOpt:
    T_ARROW NonTypeId '{' { BUILD(SPAN(@1, @2), procEdgeBegin(savedSource(), $2, true, "")); }
    OldGuard Sync Assign '}' { BUILD(SPAN(@1, @7), procEdgeEnd(savedSource(), $2)); }
  | OldTransition
  ;

OldGuard:
    %empty
  | T_GUARD OldGuardList ';' { BUILD(@2, procGuard()); }
  | T_GUARD OldGuardList error ';' { BUILD(SPAN(@2, @3), procGuard()); }
  ;

OldGuardList:
    Expression
  | OldGuardList ',' Expression { BUILD(SPAN(@1, @3), exprBinary(AND)); }
  ;

%%

void ardun_error(const char* message) {
    Ardun::parsing::parserError(message);
}

// A syntax error names the look-ahead and, when there are at most four, the terminals the state
// could have taken instead. The result 2 makes the parser report "$memory_exhausted" and stop.
static int yyreport_syntax_error(const yypcontext_t* context) {
    constexpr int outOfMemory = 2;
    yysymbol_kind_t expected[4];
    int count = yypcontext_expected_tokens(context, expected, 4);
    if (count < 0) return outOfMemory;
    int expectedKinds[4];
    for (int i = 0; i < count; ++i) expectedKinds[i] = expected[i];
    std::string message;
    try {
        message = Ardun::composeSyntaxError(yypcontext_token(context), expectedKinds, count);
    } catch (const std::bad_alloc&) {
        Ardun::parsing::parserError(YY_("syntax error"));
        return outOfMemory;
    }
    Ardun::parsing::parserError(message.c_str());
    return 0;
}

static_assert(YYNTOKENS == Ardun::terminalNameCount, "one name per terminal");

const Ardun::SourceSpan& Ardun::parsing::tokenSpan() {
    return ardun_lloc;
}

int Ardun::parsing::runParser() {
    return ardun_parse();
}
