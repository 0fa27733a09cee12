// Locations and their table: the location limit, stable addresses, numbering of spawned locations,
// copies that own their references, the channel sets, and the location variable.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/base/exceptions.h"
#include "runtime/basic_expressions.h"
#include "runtime/location_table.h"
#include "runtime/runtime_errors.h"
#include "runtime/variables.h"
#include "support/recording_state.h"

namespace {

TEST(LocationTable, AcceptsUpToTheLimitAndRefusesOneMoreChangingNothing) {
    // The limit itself, 2^24, is accepted; the check is static and reserves nothing.
    EXPECT_NO_THROW(LocationTable::checkLocationCount(16777216));
    LocationTable table;
    table.reserve(2);
    try {
        // The refusal must leave the earlier reservation of 2 in force, which the third add below
        // proves by failing.
        table.reserve(16777217);
        ADD_FAILURE() << "16777217 locations accepted";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Cannot handle systems with more than 16777216 locations");
    }
    Location* first = table.add(0, 0, "a", false, false, false);
    table.add(0, 1, "b", false, false, false);
    EXPECT_EQ(table.at(0), first);
    EXPECT_THROW(table.add(0, 2, "c", false, false, false), Bug) << "the reservation is still 2";
}

TEST(LocationTable, LocationsNeverMoveOnceHandedOut) {
    LocationTable table;
    table.reserve(3);
    Location* first = table.add(0, 0, "a", false, false, false);
    // Reserving again once a location exists is refused, whatever the size, since callers already
    // hold pointers into the table.
    EXPECT_THROW(table.reserve(100), Bug);
    table.add(0, 1, "b", false, false, false);
    table.add(0, 2, "c", false, false, false);
    // The reservation is a hard limit: a fourth location is an error and does not make the table
    // grow.
    EXPECT_THROW(table.add(0, 3, "d", false, false, false), Bug);
    EXPECT_EQ(table.at(0), first);
    EXPECT_EQ(first->getName(), "a");
}

TEST(LocationTable, SpawnedLocationsAreNumberedAfterTheModelsOnes) {
    LocationTable table;
    table.reserve(5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(table.add(0, i, "l", false, false, false)->getNumber(), i);
    // The last flag marks a spawned location. It takes the next number after the five reserved
    // ones and can be looked up by it, but size() goes on counting the model's five.
    Location* spawned = table.add(1, 0, "s", false, true, true);
    EXPECT_EQ(spawned->getNumber(), 5);
    EXPECT_EQ(table.at(5), spawned);
    EXPECT_EQ(table.size(), 5);
    table.clearDynamic();
    // Clearing the spawned locations frees their numbers, so the next one gets 5 again.
    EXPECT_EQ(table.add(1, 0, "t", false, false, true)->getNumber(), 5);
}

TEST(Location, CopyHoldsItsOwnReferences) {
    ExpressionHandle invariant(new Constant(1));
    ExpressionHandle rate(new Constant(2));
    Location* original = new Location(0, 0, 0, "a", false, false);
    original->setInvariant(invariant, "x <= 5");
    original->setExponentialRate(rate, "2");
    original->addClockRate(ExpressionHandle(new Constant(1)), rate, false);
    Location copy(*original);
    // One reference each for the local handle, the original and the copy. Deleting the original
    // gives back just its own, which leaves 2.
    EXPECT_EQ(invariant->getReferenceCount(), 3);
    delete original;
    EXPECT_EQ(invariant->getReferenceCount(), 2);
    RecordingState state;
    EXPECT_EQ(copy.getInvariant()->evaluate(state), 1);
    EXPECT_EQ(copy.getInvariantText(), "x <= 5");
    EXPECT_EQ(copy.getClockRates().size(), 1u);
    // The copy shares the expression objects and does not clone them.
    EXPECT_EQ(copy.getExponentialRate().get(), rate.get());
}

TEST(ChannelBits, SynchroniseOnReceiveMeetingSendOverTheCommonWords) {
    // The argument is a number of channels, kept in words of 32, so this receiver has two words
    // and the sender below one.
    ChannelBits receiver(64);
    receiver.setReceive(3);
    ChannelBits sender(32);
    EXPECT_TRUE(sender.isEmpty());
    sender.setSend(3);
    EXPECT_FALSE(sender.isEmpty());
    EXPECT_TRUE(receiver.canSynchronise(sender));
    EXPECT_TRUE(sender.canSynchronise(receiver));
    ChannelBits late(64);
    // Channel 40 is bit 8 of the second word, and the other side receives on 8, bit 8 of the first
    // word. They must not be taken for the same channel.
    late.setSend(40);
    ChannelBits early(32);
    early.setReceive(8);
    EXPECT_FALSE(early.canSynchronise(late)) << "words beyond the shorter vector are not read";
    ChannelBits alsoSender(32);
    alsoSender.setSend(3);
    // Two senders on one channel do not meet; one side has to receive.
    EXPECT_FALSE(sender.canSynchronise(alsoSender));
}

TEST(LocationVariable, TellsWhetherTheProcessStandsThereAndListsItsKind) {
    Location urgent(3, 1, 0, "L1", false, true);
    Location committed(4, 1, 1, "L2", true, false);
    Location plain(5, 1, 2, "L3", false, false);
    LocationVariable atUrgent("L1", 1, &urgent);
    LocationVariable atCommitted("L2", 1, &committed);
    LocationVariable atPlain("L3", 1, &plain);
    RecordingState state;
    // Indexed by process number: process 0 has no location and process 1 stands at L1.
    state.locations = {nullptr, &urgent};
    EXPECT_EQ(atUrgent.getValue(state), 1);
    EXPECT_EQ(atCommitted.evaluate(state), 0);
    // The value follows from where the process stands, so assigning it is an error, even the value
    // it already has.
    EXPECT_THROW(atUrgent.setValue(state, 1), Bug);
    const auto layout = [](LocationVariable& variable, uint32_t index) {
        variable.setIndex(index);
        std::ostringstream out;
        variable.printLayout(out);
        return out.str();
    };
    EXPECT_EQ(layout(atUrgent, 12), "12:location:urgent:L1");
    EXPECT_EQ(layout(atCommitted, 13), "13:location:committed:L2");
    // A location that is neither urgent nor committed leaves the kind empty, hence the two colons
    // in a row.
    EXPECT_EQ(layout(atPlain, 14), "14:location::L3");
}

}  // namespace
