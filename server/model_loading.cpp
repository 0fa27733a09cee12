#include "server/model_loading.h"

#include <string>

#include "server/protocol_errors.h"
#include "server/request_reader.h"

namespace {

void receiveSystem(Session& session) {
    session.state.dropModelChecker();
    std::string document;
    if (!readBlock(session.in, document)) throw ProtocolError("Protocol violation when receiving system");
    throw ProtocolError("Model loading is not available in this build");
}

}  // namespace

void handleNewXMLSystem2(Session& session) {
    receiveSystem(session);
}

void handleNewXMLSystem3(Session& session) {
    receiveSystem(session);
}
