// The composition of a chart's observer with the system: the observer is built, the system's own
// templates are changed so that it sees every chart message, its synchronisations move to its own
// copies of the channels, and it joins the system as the last process. The scenario query then asks
// whether the observer, once in "lmin", always reaches "lmax".
#include "scenario/translator.h"

#include "runtime/runtime_errors.h"

#include <boost/format.hpp>

namespace Ardun {

void Composer::compose() {
    buildObserver();
    // A chart the builder could not turn into an observer (no regions, two cuts completing the
    // prechart) leaves a template without "lmax" or with a location missing: no verdict over it.
    if (system->hasErrors()) throw RuntimeError(system->getErrors().front().message);

    chooseChannelSuffix();
    instrumentMessageSends();
    renameObserverChannels();
    instrumentCommitted();
    recordSenderAndReceiver();

    ident_t symbol;
    if (!resolve(system->observerName, symbol) || symbol.getType().getKind() != INSTANCE)
        throw RuntimeError((boost::format("$No_such_process: %1%") % system->observerName).str());
    system->addProcess(*static_cast<instance_t*>(symbol.getData()));
    // A composer never raises the builder's priority level: the observer gets level 0.
    procPriority(system->observerName.c_str());
}

}  // namespace Ardun
