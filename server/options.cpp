/*
 * Overwrites the numeric statistical parameters, setting both bucket fields to not given; other
 * options stay.
 */
#include "server/options.h"

void Options::setStatisticalDefaults() {
    deltaMinus = 0.01;
    deltaPlus = 0.01;
    dt = 0.01;
    alpha = 0.05;
    beta = 0.05;
    epsilon = 0.05;
    u0 = 0.9;
    u1 = 1.1;
    bucketWidth = 0;
    bucketCount = 0;
    resolution = 4000;
    samplingTime = 0;
}
