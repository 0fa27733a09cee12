/*
 * Type checking runs only if reading returned 0 and left no errors in the system; what the checker
 * finds does not change the returned code.
 */
#include "language/typecheck/load_xml_model.h"

#include "language/readers/system_builder.h"
#include "language/readers/xml_reader.h"
#include "language/typecheck/type_checker.h"

namespace Ardun {

int loadXmlModelBuffer(const char* text, TimedAutomataSystem& system, bool newSyntax) {
    int result = 0;
    {
        // The inner block destroys the builder before checking starts.
        SystemBuilder builder(&system);
        result = parseXmlBuffer(text, builder, newSyntax);
    }
    if (result == 0 && !system.hasErrors()) {
        TypeChecker checker(system);
        system.accept(checker);
    }
    return result;
}

}  // namespace Ardun
