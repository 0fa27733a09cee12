// The verifier's options: one record for the whole process, changed by setOptions. Each model
// checker copies it when it is built, so a change that affects exploration drops the current model
// checker and the next command builds a new one with the new values.
#ifndef KALVEX_SERVER_OPTIONS_H
#define KALVEX_SERVER_OPTIONS_H

// The values of the representation option.
enum Representation : int {
    exactZones = 0,
    compactZones = 1,
    underApproximation = 2,  // bit-state hashing: real states only, and no predecessors kept
    overApproximation = 3,   // convex hulls of a discrete state's zones
};

// The values of the reduction option.
enum Reduction : int {
    noReduction = 0,
    conservativeReduction = 1,
    aggressiveReduction = 2,
    extremeReduction = 3,  // keeps only the initial state
};

struct Options {
    // A Representation.
    int representation = compactZones;
    int order = 0;           // 0 breadth first, 1 depth first, 2 random depth first
    int traceKind = 0;       // 0 none, 1 some, 2 optimal
    int traceCriterion = 0;  // of an optimal trace: 0 none, 3 depth (shortest), 1 time (fastest)
    int reduction = 1;       // 0 none, 1 conservative, 2 aggressive, 3 extreme
    int hashSize = 27;       // bits of the bit-state hash table, as a power of two
    bool reuse = false;
    bool progress = false;  // progress lines wanted; switched on by getSystemInfo only
    bool smcParametric = true;
    bool cover = false;
    bool runLog = false;
    bool modest = false;
    bool measureMitlDepth = false;
    int extrapolation = 0;  // 0 automatic, 1 none, 2 difference, 3 local, 4 lower and upper bounds

    // Statistical parameters; 0 until the server writes their defaults at start-up.
    double deltaMinus = 0;
    double deltaPlus = 0;
    double dt = 0;
    double alpha = 0;
    double beta = 0;
    double epsilon = 0;
    double u0 = 0;
    double u1 = 0;
    double bucketWidth = 0;  // 0: not given
    int bucketCount = 0;     // 0: not given
    int resolution = 0;
    const char* runLogFileName = nullptr;
    double samplingTime = 0;

    int zoneFormat = 1;  // how states print their zones: 0 every finite bound, 1 the minimal graph

    void setStatisticalDefaults();
};

#endif
