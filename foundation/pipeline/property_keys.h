// The keys that configure stages through setProperty.
//
// Each key is a process-wide constant string "verifier:<NAME>". Stages compare the key they receive
// with these globals by address, never by text, so a caller must pass the global itself: an equal
// string made elsewhere is a different key. The meaning of the untyped value is fixed per key by the
// stages that read it.
#ifndef KALVEX_FOUNDATION_PIPELINE_PROPERTY_KEYS_H
#define KALVEX_FOUNDATION_PIPELINE_PROPERTY_KEYS_H

namespace pipeline::property {

extern const char SMCSAMPLINGTIME[];
extern const char OPTIONTRACE[];
extern const char DELTATIME[];
extern const char SMCRESOLUTION[];
extern const char MEASUREMITLDEPTH[];
extern const char SMCDELAYVARIABLE[];
extern const char SMCSTOPCONDITION[];
extern const char SMCLOGFILENAME[];
extern const char SMCLOG[];
extern const char SMCCOVER[];
extern const char CMPPARAM[];
extern const char RATIO_U1[];
extern const char RATIO_U0[];
extern const char NBRUNS[];
extern const char FEEDBACK[];
extern const char HISTOWIDTH[];
extern const char HISTOBARS[];
extern const char EPSILON[];
extern const char BETA[];
extern const char ALPHA[];
extern const char DELTAPLUS[];
extern const char DELTAMINUS[];
extern const char PROBABILITY[];
extern const char ACTIVEPROC[];
extern const char TURN_ACTION[];
extern const char RECORD_SOURCE[];
extern const char SUP_FEEDBACK[];
extern const char TARGET_ORDER[];
extern const char ZORVA_DRIFT[];
extern const char STATE_ORDER[];
extern const char COLOR_STATE_SET[];
extern const char SPACEOPT[];
extern const char SCALARSET_INFO[];
extern const char REUSE_KEYS[];
extern const char EXTRAPOLATE_LU[];
extern const char STATISTICS[];
extern const char PRIORITYFUNCTION[];
extern const char RANDOMISE[];
extern const char PASSEDSIZE[];
extern const char REDUCE[];
extern const char PRUNING[];
extern const char SUPCOST[];
extern const char INFCOST[];
extern const char JOB[];
extern const char MINCOST[];
extern const char EXPRESSION[];
extern const char REUSE[];
extern const char SILENT[];
extern const char CHECKTRACE[];
// Points to a bool (or is null) that the search sets when a trace check could neither confirm nor
// refute a goal.
extern const char UNDECIDED[];
extern const char REACHEDSTATE[];
extern const char STOP[];
extern const char TRACESTORE[];
extern const char EXPRESSION_INFO[];
extern const char SYSTEM[];

}  // namespace pipeline::property

#endif
