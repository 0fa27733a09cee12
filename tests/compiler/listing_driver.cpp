// Compiles one model file as the server does, for the listing tests: with KALVEX_COMPILE_ONLY set the
// compiler prints the listing and ends the process itself; otherwise this driver writes nothing to
// standard output and ends with status 0 once the compilation returned.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "compiler/compiler.h"
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/channel_registry.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: listing_driver model.xml\n";
        return 2;
    }
    std::ifstream file(argv[1]);
    std::ostringstream text;
    text << file.rdbuf();
    auto document = std::make_unique<Ardun::TimedAutomataSystem>();
    Ardun::loadXmlModelBuffer(text.str().c_str(), *document, true);
    if (document->hasErrors()) {
        for (const Ardun::diagnostic_t& error : document->getErrors())
            std::cerr << error.message << "\n";
        return 1;
    }
    ChannelRegistry::clear();
    base::Handle<Compiler> compiler(new Compiler(document.get()));
    compiler->compile();
    return 0;
}
