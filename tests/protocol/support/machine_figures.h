// The figures of the machine a server runs on have no place in an expected reply: a transcript that
// holds them passes only where it was written. Those are the memory totals of a getSystemInfo reply
// and the memory and time figures of a progress line (all its fields but the first, the load, which
// counts states); an expected reply writes <number> for each.
#ifndef KALVEX_TESTS_PROTOCOL_SUPPORT_MACHINE_FIGURES_H
#define KALVEX_TESTS_PROTOCOL_SUPPORT_MACHINE_FIGURES_H

#include <optional>
#include <string>
#include <string_view>

// Why the expected reply to the request is refused (the line and the figure, and what to write
// instead), or nothing when it holds no figure of the machine. A getSystemInfo reply ("ok", three
// figures, ".") is looked for only where the request sends that command.
std::optional<std::string> findMachineFigure(std::string_view request, std::string_view expectedReply);

#endif
