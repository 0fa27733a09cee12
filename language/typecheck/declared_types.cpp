// Judging the types written in declarations: which base types, ranges, prefixes and references the
// model language allows where. Until those rules are in, every declared type is accepted as written.
#include "language/typecheck/type_checker.h"

namespace Ardun {

void TypeChecker::checkType(const type_t&, bool, bool) {}

}  // namespace Ardun
