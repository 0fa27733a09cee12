/*
 * Checks intrusive reference counting: the count lives in the object, and handles raise and lower
 * it. Test objects add to an outside counter when destroyed, so it can still be read once the
 * object is gone. The cases cover release, copying, moving, assignment from handles and raw
 * pointers, and an object whose counted part is not its first base.
 */
#include "foundation/base/object.h"

#include <gtest/gtest.h>

namespace {

// Counts destructions so a test can tell "destroyed exactly once" from "leaked" or "twice".
struct Tracked : base::Object {
    explicit Tracked(int& destructions) : destructions(destructions) {}
    ~Tracked() override { ++destructions; }
    int& destructions;
};

// The counted part is not the first base, as with a builder that is also a counted object.
struct BuilderPart {
    virtual ~BuilderPart() = default;
    int builderState = 7;
};
// With BuilderPart first, the counted part normally sits at an offset, so converting a pointer to
// it changes the address.
struct CountedBuilder : BuilderPart, Tracked {
    explicit CountedBuilder(int& destructions) : Tracked(destructions) {}
};

TEST(Handle, OnlyHolderReleasingDestroysOnce) {
    int destructions = 0;
    base::Handle<Tracked> handle(new Tracked(destructions));
    EXPECT_EQ(handle->getReferenceCount(), 1);
    handle.release();
    EXPECT_EQ(destructions, 1);
    EXPECT_FALSE(handle);
    // Releasing an empty handle must do nothing, or the object would be destroyed twice.
    handle.release();
    EXPECT_EQ(destructions, 1);
}

TEST(Handle, SelfAndSharedAssignmentKeepObjectAndCount) {
    int destructions = 0;
    base::Handle<Tracked> first(new Tracked(destructions));
    base::Handle<Tracked> second(first);
    ASSERT_EQ(first->getReferenceCount(), 2);

    auto& alias = first;
    // Self-assignment through the alias must leave the count at 2, as must the two assignments
    // below, which store the object already held.
    first = alias;
    first = second;
    second = first.get();
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(first, second);
}

TEST(Handle, ReassigningDestroysOldObjectOnlyWithItsLastReference) {
    int oldDestructions = 0;
    int newDestructions = 0;
    base::Handle<Tracked> handle(new Tracked(oldDestructions));
    base::Handle<Tracked> keeper(handle);

    // The old object drops from two references to one and lives on through keeper.
    handle = new Tracked(newDestructions);
    EXPECT_EQ(oldDestructions, 0);
    EXPECT_EQ(keeper->getReferenceCount(), 1);

    // This removes the last reference to the old object and adds a second one to the new.
    keeper = handle;
    EXPECT_EQ(oldDestructions, 1);
    EXPECT_EQ(handle->getReferenceCount(), 2);
    EXPECT_EQ(newDestructions, 0);
}

TEST(Handle, MovingTransfersTheReferenceWithoutCounting) {
    int destructions = 0;
    base::Handle<Tracked> source(new Tracked(destructions));
    base::Handle<Tracked> target(std::move(source));
    EXPECT_FALSE(source);
    EXPECT_EQ(target->getReferenceCount(), 1);
    // Moves into a handle that was just emptied, so the count stays at 1 throughout.
    source = std::move(target);
    EXPECT_EQ(source->getReferenceCount(), 1);
    source = nullptr;
    EXPECT_EQ(destructions, 1);
}

TEST(Handle, CountLivesInTheObjectPartOfANonFirstBase) {
    int destructions = 0;
    // The raw pointer is usable only while a handle below holds the object. It dangles after the
    // inner block.
    auto* builder = new CountedBuilder(destructions);
    {
        base::Handle<CountedBuilder> handle(builder);
        base::Handle<Tracked> asCounted(handle);
        EXPECT_EQ(static_cast<base::Object*>(builder)->getReferenceCount(), 2);
        EXPECT_EQ(handle->builderState, 7);
    }
    EXPECT_EQ(destructions, 1);
}

TEST(Object, CopyStartsUnheld) {
    int destructions = 0;
    base::Handle<Tracked> original(new Tracked(destructions));
    Tracked copy(*original);
    // The original's count of 1 is not copied, since no handle refers to the copy. The copy lives
    // on the stack and must not be given to a handle.
    EXPECT_EQ(copy.getReferenceCount(), 0);
}

}  // namespace
