// Syntax errors met while building a real parsed system: the parse resumes and the errors land in
// the system's list. The placeholders of the recovery productions give every operation its operands;
// what the discarded symbols had pushed stays on the stacks, and never an operation finds them short
// (the sanitizer build runs these cases too).
#include "language/model/system.h"
#include "language/readers/parser.h"
#include "language/readers/system_builder.h"
#include "support/scripted_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

constexpr int wholeModel = 0;

struct RecoveryCase {
    const char* text;
    bool newSyntax;
};

TEST(RecoveryWithSystemBuilder, SyntaxErrorsAreRecordedAndTheBuildGoesOn) {
    const std::vector<RecoveryCase> cases = {
        {"int 1; int x; system P;", true},
        {"int f(int a) { a = (1 +); return f(,); } system P;", true},
        {"void f() { 1 2; 3 4; int x; } system P;", true},
        {"struct { int ; } s; system P;", true},
        {"int a[+]; system P;", true},
        {"process P(int) { state a { + }, b; init a; trans a -> b { guard x +; sync c + !; assign ; }; } "
         "system P;",
         true},
        {"process P() { state a; init a; } system P, ;", true},
        {"chan c; process P() { state a; init a; } system P; IO P { c + ! }", true},
        {"void f(){for(d:int)for(){int); } system P;", true},
        {"void f() { for (k : int[0,2]) { for (;) { int ) ; } } } system P;", true},
        {"process P() { state a; init a; } process P() { state a; init a; } system P;", true},
        {"int P; process P() { state a; init a; trans a -> a { }; } system P;", true},
        {"const N 5, M; process P(int a; const) { state s { x +, y }; init s; trans s -> s { guard a +; }; } "
         "P1 = P(); system P1;",
         false},
    };
    for (const RecoveryCase& c : cases) {
        TimedAutomataSystem system;
        Inspectable<SystemBuilder> builder(&system);
        parseFragment(c.text, builder, c.newSyntax, wholeModel, "/nta/declaration");
        EXPECT_FALSE(system.getErrors().empty()) << c.text;
        EXPECT_FALSE(builder.frames.empty()) << c.text;
    }
}

}  // namespace
}  // namespace Ardun::testing
