// The front end's entry point for a model document: read it into a parsed system through a system
// builder, then type-check the system when reading left no error.
#ifndef KALVEX_LANGUAGE_TYPECHECK_LOAD_XML_MODEL_H
#define KALVEX_LANGUAGE_TYPECHECK_LOAD_XML_MODEL_H

#include "language/model/system.h"

namespace Ardun {

// 0 when libxml2 opened the document, whatever the system's error list then holds; -1 when it gave
// no reader. The caller judges the model by the system's errors and warnings. A document that
// cannot be read on throws std::runtime_error; the system then holds what was read before.
int loadXmlModelBuffer(const char* text, TimedAutomataSystem& system, bool newSyntax);

}  // namespace Ardun

#endif
