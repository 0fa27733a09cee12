// Loading a model document as the server does: reading the XML, parsing every declaration and label,
// building the parsed system and type-checking it. The model is generated: templates of locations
// in a ring, each with an invariant and an edge with a select, a guard, a synchronisation and an
// update that calls a template function.
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

// Both arguments must be at least 1: with no templates id_t would be int[0,-1] and the system line
// would name no process, and with no locations the init reference would have no target.
std::string generatedModel(int templates, int locations) {
    std::string xml = "<nta><declaration>const int N = " + std::to_string(templates) +
                      ";\ntypedef int[0,N-1] id_t;\nint[0,1000] counter[N];\nchan step[N];\n"
                      "broadcast chan tick;\n</declaration>\n";
    for (int t = 0; t < templates; ++t) {
        // The prefix keeps location ids unique across the document, as every template numbers its
        // locations from 0: location 5 of template 2 is t2_5.
        std::string id = "t";
        id += std::to_string(t);
        id += '_';
        xml += "<template><name>T" + std::to_string(t) + "</name><parameter>const id_t me</parameter>\n";
        // The test in advance keeps counter[me] within its range: with by = 3, a counter of 996
        // becomes 999, while 997 fails 997 < 997 and stays. Comparison signs are written as
        // entities because the text sits inside XML.
        xml +=
            "<declaration>clock x, y;\nint[0,10] level;\n"
            "void advance(int[0,3] by) {\n  if (counter[me] &lt; 1000 - by) counter[me] += by;\n"
            "  level = level &lt; 10 ? level + 1 : 0;\n}\n</declaration>\n";
        for (int l = 0; l < locations; ++l) {
            // Bounds run from 10 to 16 and the guards below ask for at least 0 to 4, so no guard
            // contradicts its source's invariant.
            xml += "<location id=\"" + id + std::to_string(l) + "\"><name>L" + std::to_string(l) +
                   "</name><label kind=\"invariant\">x &lt;= " + std::to_string(10 + l % 7) +
                   "</label></location>\n";
        }
        xml += "<init ref=\"" + id + "0\"/>\n";
        for (int l = 0; l < locations; ++l) {
            const std::string sync = l % 3 == 0 ? "tick?" : "step[me]!";
            // The modulo closes the ring: with 100 locations, the edge from 99 leads to 0. The
            // select range of k matches advance's parameter range.
            xml += "<transition><source ref=\"" + id + std::to_string(l) + "\"/><target ref=\"" + id +
                   std::to_string((l + 1) % locations) +
                   "\"/><label kind=\"select\">k : int[0,3]</label>"
                   "<label kind=\"guard\">x &gt;= " +
                   std::to_string(l % 5) + " &amp;&amp; level != k</label><label kind=\"synchronisation\">" +
                   sync + "</label><label kind=\"assignment\">advance(k), x = 0</label></transition>\n";
        }
        xml += "</template>\n";
    }
    xml += "<system>system ";
    for (int t = 0; t < templates; ++t)
        xml += (t == 0 ? "T" : ", T") + std::to_string(t);
    xml += ";</system></nta>\n";
    return xml;
}

void BM_LoadXmlModelBuffer(benchmark::State& state) {
    // Built once, before the loop, so generating the text is not timed.
    const std::string document =
        generatedModel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // A fresh system per iteration keeps declarations from piling up across loads; its
        // construction and destruction are timed too.
        Ardun::TimedAutomataSystem system;
        Ardun::loadXmlModelBuffer(document.c_str(), system, true);
        // Warnings also stop the run, so a time is reported only for a model that checks cleanly.
        if (system.hasErrors() || system.hasWarnings())
            throw std::logic_error("the generated model does not check");
        benchmark::DoNotOptimize(system.getTemplates().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
    state.counters["document_bytes"] = static_cast<double>(document.size());
}
// Arguments are templates, then locations per template: 10000 locations against 1000, with
// templates of equal size.
BENCHMARK(BM_LoadXmlModelBuffer)->Args({100, 100})->Args({10, 100})->Unit(benchmark::kMillisecond);

}  // namespace
