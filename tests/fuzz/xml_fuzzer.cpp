// Feeds arbitrary bytes, up to the first zero byte, to the model loading entry point as a model
// document, once in the new syntax and once in the old one, each into a fresh parsed system. The
// problems that stop a document's reading are thrown as std::runtime_error and expected; anything
// else is a fault.
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document(reinterpret_cast<const char*>(data), size);
    for (const bool newSyntax : {true, false}) {
        Ardun::TimedAutomataSystem system;
        try {
            Ardun::loadXmlModelBuffer(document.c_str(), system, newSyntax);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
