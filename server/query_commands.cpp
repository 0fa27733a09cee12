#include "server/query_commands.h"

#include <memory>
#include <string>

#include "runtime/symbolic_state.h"
#include "server/protocol_errors.h"
#include "server/query_reply.h"
#include "server/request_reader.h"
#include "server/state_text.h"

namespace {

// Whatever becomes of a query, the errors it entered into the model's lists go with it: left there,
// they would be taken for the next query's.
class ClearedDiagnostics {
  public:
    explicit ClearedDiagnostics(Ardun::TimedAutomataSystem& document) : document(document) {}
    ClearedDiagnostics(const ClearedDiagnostics&) = delete;
    ClearedDiagnostics& operator=(const ClearedDiagnostics&) = delete;
    ~ClearedDiagnostics() {
        document.clearErrors();
        document.clearWarnings();
    }

  private:
    Ardun::TimedAutomataSystem& document;
};

// The model checker holds the job only while it is checked and answered.
class JobInChecker {
  public:
    explicit JobInChecker(ModelChecker& checker) : checker(checker) {}
    JobInChecker(const JobInChecker&) = delete;
    JobInChecker& operator=(const JobInChecker&) = delete;
    ~JobInChecker() { checker.setJob(nullptr, Ardun::expression_t(), false); }

  private:
    ModelChecker& checker;
};

void runQueryJob(Session& session, const property_t& property, OwnedState startState) {
    JobHandle job(new Job(property, session.progress));
    job->setStartState(startState.release());
    runJob(session, *job);
}

// Parses the query, makes its one property a job starting from `startState` (if any) and runs it.
void checkQuery(Session& session, ModelChecker& checker, const std::string& query, OwnedState startState) {
    Ardun::TimedAutomataSystem& document = *checker.getDocument();
    ClearedDiagnostics cleared(document);
    PropertyBuilderHandle builder = checker.createPropertyBuilder();
    builder->parse(query.c_str());
    if (document.hasErrors()) throw InputError(document.getErrors().front().message.c_str());
    if (builder->getProperties().size() != 1) throw ProtocolError("$Can_only_handle_one_property_at_a_time");

    // The job is gone, on every way out of the run, before a scenario query's copy of the model,
    // which it was compiled for. The copy goes after the answer and after the failures that keep the
    // model checker; the others drop the model checker altogether.
    try {
        runQueryJob(session, builder->getProperties().front(), std::move(startState));
    } catch (const ProtocolError&) {
        checker.restoreLoadedModel();
        throw;
    } catch (const InputError&) {
        checker.restoreLoadedModel();
        throw;
    }
    checker.restoreLoadedModel();
}

}  // namespace

void handleModelCheck(Session& session) {
    std::string query;
    const bool whole = readBlock(session.in, query);
    ModelChecker& checker = session.state.obtainModelChecker();
    if (!whole) throw ProtocolError("Protocol violation when receiving property");
    checkQuery(session, checker, query, nullptr);
}

void handleModelCheckFromState(Session& session) {
    std::string stateText;
    std::string query;
    const bool wholeState = readSymbolicStateRequest(session.in, stateText);
    const bool wholeQuery = wholeState && readBlock(session.in, query);
    ModelChecker& checker = session.state.obtainModelChecker();
    if (!wholeState) throw ProtocolError("$State_inconsistent_with_current_system");
    if (!wholeQuery) throw ProtocolError("Protocol violation when receiving property");
    // The state belongs to the pool of the System it was read for; a preparation that compiles afresh
    // must not take that System away before the job gives the state back.
    SystemHandle stateSystem = checker.getSystem();
    // The state text has no place for floating-point values: a run from it would start from values
    // the model never had. The symbolic queries are refused on such a model by the check itself.
    if (!stateSystem->getFPVariableIndices().empty() || !stateSystem->getExtendedFPVariableIndices().empty())
        throw ProtocolError("$Property_cannot_be_checked_on_this_system");
    OwnedState startState(readState(*stateSystem, stateText));
    // No search can start from a state without a clock valuation; the words are those of the
    // simulation that picks one.
    if (startState->getZone().isEmpty()) throw ProtocolError("No clock valuation for empty federations");
    checkQuery(session, checker, query, std::move(startState));
}

void runJob(Session& session, Job& job) {
    ModelChecker& checker = *session.state.currentChecker;
    const bool progress = session.state.options.progress;
    if (progress) {
        job.readFigures();
        job.writeProgress();
    }
    JobInChecker running(checker);
    checker.run(job);
    job.done();
    if (progress) {
        job.readFigures();
        job.writeProgress();
    }
    writeQueryReply(session.out, checker, job, session.state.options);
}
