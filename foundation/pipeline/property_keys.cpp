/*
 * Defines the storage behind the stage configuration keys. Stages compare a key's address, so the
 * text serves human readers, and changing it alone would not alter which stage reacts. The arrays
 * are initialised from constants, before any constructor of a static object runs, so such
 * constructors can already pass them. A new key needs both its definition here and its extern
 * declaration in the header.
 */
#include "foundation/pipeline/property_keys.h"

// Arrays rather than pointers to literals: each key is an object of its own, so no other string with
// the same text can share its address.
namespace pipeline::property {

// A const object at namespace scope is local to its source file by default; the extern
// declarations from the included header give these arrays external linkage. Without them, other
// files that use the keys would fail to link.
const char SMCSAMPLINGTIME[] = "verifier:SMCSAMPLINGTIME";
const char OPTIONTRACE[] = "verifier:OPTIONTRACE";
const char DELTATIME[] = "verifier:DELTATIME";
const char SMCRESOLUTION[] = "verifier:SMCRESOLUTION";
const char MEASUREMITLDEPTH[] = "verifier:MEASUREMITLDEPTH";
const char SMCDELAYVARIABLE[] = "verifier:SMCDELAYVARIABLE";
const char SMCSTOPCONDITION[] = "verifier:SMCSTOPCONDITION";
const char SMCLOGFILENAME[] = "verifier:SMCLOGFILENAME";
const char SMCLOG[] = "verifier:SMCLOG";
const char SMCCOVER[] = "verifier:SMCCOVER";
const char CMPPARAM[] = "verifier:CMPPARAM";
const char RATIO_U1[] = "verifier:RATIO_U1";
const char RATIO_U0[] = "verifier:RATIO_U0";
const char NBRUNS[] = "verifier:NBRUNS";
const char FEEDBACK[] = "verifier:FEEDBACK";
const char HISTOWIDTH[] = "verifier:HISTOWIDTH";
const char HISTOBARS[] = "verifier:HISTOBARS";
const char EPSILON[] = "verifier:EPSILON";
const char BETA[] = "verifier:BETA";
const char ALPHA[] = "verifier:ALPHA";
const char DELTAPLUS[] = "verifier:DELTAPLUS";
const char DELTAMINUS[] = "verifier:DELTAMINUS";
const char PROBABILITY[] = "verifier:PROBABILITY";
const char ACTIVEPROC[] = "verifier:ACTIVEPROC";
const char TURN_ACTION[] = "verifier:TURN_ACTION";
const char RECORD_SOURCE[] = "verifier:RECORD_SOURCE";
const char SUP_FEEDBACK[] = "verifier:SUP_FEEDBACK";
const char TARGET_ORDER[] = "verifier:TARGET_ORDER";
const char ZORVA_DRIFT[] = "verifier:ZORVA_DRIFT";
const char STATE_ORDER[] = "verifier:STATE_ORDER";
const char COLOR_STATE_SET[] = "verifier:COLOR_STATE_SET";
const char SPACEOPT[] = "verifier:SPACEOPT";
const char SCALARSET_INFO[] = "verifier:SCALARSET_INFO";
// Its text begins with the whole text of REUSE, yet the two stay separate keys, because the
// comparison is by address and not by prefix.
const char REUSE_KEYS[] = "verifier:REUSE_KEYS";
const char EXTRAPOLATE_LU[] = "verifier:EXTRAPOLATE_LU";
const char STATISTICS[] = "verifier:STATISTICS";
const char PRIORITYFUNCTION[] = "verifier:PRIORITYFUNCTION";
const char RANDOMISE[] = "verifier:RANDOMISE";
const char PASSEDSIZE[] = "verifier:PASSEDSIZE";
const char REDUCE[] = "verifier:REDUCE";
const char PRUNING[] = "verifier:PRUNING";
const char SUPCOST[] = "verifier:SUPCOST";
const char INFCOST[] = "verifier:INFCOST";
const char JOB[] = "verifier:JOB";
const char MINCOST[] = "verifier:MINCOST";
const char EXPRESSION[] = "verifier:EXPRESSION";
const char REUSE[] = "verifier:REUSE";
const char SILENT[] = "verifier:SILENT";
const char CHECKTRACE[] = "verifier:CHECKTRACE";
const char UNDECIDED[] = "verifier:UNDECIDED";
const char REACHEDSTATE[] = "verifier:REACHEDSTATE";
const char STOP[] = "verifier:STOP";
const char TRACESTORE[] = "verifier:TRACESTORE";
const char EXPRESSION_INFO[] = "verifier:EXPRESSION_INFO";
const char SYSTEM[] = "verifier:SYSTEM";

}  // namespace pipeline::property
