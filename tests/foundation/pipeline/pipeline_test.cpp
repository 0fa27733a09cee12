/*
 * Checks how pipeline stages are owned, broadcast to and chained, using small local stages whose
 * effects can be read back. Recording sinks append each start, finish, put, SYSTEM property and
 * deletion to a journal shared by reference, so one comparison covers both the calls and their
 * order. Collections and compounds delete the stages added to them, whereas sinks connected with
 * setSink live on the test's stack. A journal must therefore be declared before anything that
 * writes to it, since destructors write too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/pipeline/compound_filter.h"
#include "foundation/pipeline/connectable_collection.h"
#include "foundation/pipeline/function_to_sink_adapter.h"
#include "foundation/pipeline/observable_filter.h"
#include "foundation/pipeline/property_keys.h"
#include "foundation/pipeline/stage.h"
#include "foundation/pipeline/while.h"

namespace {

namespace property = pipeline::property;

// A sink that writes every call it receives into a shared journal and accepts items as told.
class RecordingSink : public pipeline::Sink<int> {
  public:
    // The journal is held by reference and must outlive the sink. With accepts false, put still
    // records the item before refusing it, so a refusal leaves a trace.
    RecordingSink(std::string name, std::vector<std::string>& journal, bool accepts = true)
        : name(std::move(name)), journal(journal), accepts(accepts) {}
    ~RecordingSink() override { journal.push_back(name + ".deleted"); }

    void start() override { journal.push_back(name + ".start"); }
    void finish() override { journal.push_back(name + ".finish"); }
    void setProperty(const char* key, void* value) override {
        // The key is compared as a pointer, and value is read as an int only when it matches.
        // Other keys leave no entry.
        if (key == property::SYSTEM)
            journal.push_back(name + ".system=" + std::to_string(*static_cast<int*>(value)));
    }
    bool put(int* item) override {
        journal.push_back(name + ".put " + std::to_string(*item));
        return accepts;
    }

  private:
    std::string name;
    std::vector<std::string>& journal;
    bool accepts;
};

// A compound filter whose members are recording sinks; its own put passes items straight on.
class RecordingCompound : public pipeline::CompoundFilter<int, int> {
  public:
    // The members are allocated with new because the compound deletes them when it is destroyed.
    explicit RecordingCompound(std::vector<std::string>& journal) {
        members.add(new RecordingSink("first", journal));
        members.add(new RecordingSink("second", journal));
    }
    // Items bypass the members entirely, so next has to be set through setSink before the first
    // put.
    bool put(int* item) override { return next->put(item); }
};

using Journal = std::vector<std::string>;

TEST(ConnectableCollection, BroadcastsReachTheNewestMemberFirst) {
    Journal journal;
    int value = 5;
    {
        // The inner scope destroys the collection before the journal is compared, which brings the
        // deletions into the expected list. They run newest first as well: C, B, A.
        pipeline::ConnectableCollection collection;
        collection.add(new RecordingSink("A", journal));
        collection.add(new RecordingSink("B", journal));
        // A null member is skipped: it adds no entry and does not disturb the broadcasts around
        // it.
        collection.add(nullptr);
        collection.add(new RecordingSink("C", journal));
        collection.setProperty(property::SYSTEM, &value);
        collection.start();
        collection.finish();
    }
    EXPECT_EQ(journal, (Journal{"C.system=5", "B.system=5", "A.system=5", "C.start", "B.start", "A.start",
                                "C.finish", "B.finish", "A.finish", "C.deleted", "B.deleted", "A.deleted"}));
}

TEST(ConnectableCollection, KeysAreComparedByIdentityNotText) {
    Journal journal;
    int value = 1;
    pipeline::ConnectableCollection collection;
    collection.add(new RecordingSink("A", journal));
    // This string holds the same characters at another address, so RecordingSink's pointer
    // comparison rejects it even though ASSERT_STREQ succeeds.
    std::string sameText = "verifier:SYSTEM";
    ASSERT_STREQ(sameText.c_str(), property::SYSTEM);
    collection.setProperty(sameText.c_str(), &value);
    collection.setProperty(property::STOP, &value);
    EXPECT_TRUE(journal.empty());
}

TEST(PropertyKeys, NamesFollowTheVerifierPrefix) {
    EXPECT_STREQ(property::SMCSAMPLINGTIME, "verifier:SMCSAMPLINGTIME");
    EXPECT_STREQ(property::EXPRESSION_INFO, "verifier:EXPRESSION_INFO");
    EXPECT_STREQ(property::SYSTEM, "verifier:SYSTEM");
    // The casts make this a comparison of addresses: two keys must never share one, or a stage
    // could not tell them apart.
    EXPECT_NE(static_cast<const char*>(property::REUSE), static_cast<const char*>(property::REUSE_KEYS));
}

TEST(CompoundFilter, BroadcastsToMembersButNotToItsNextStage) {
    Journal journal;
    int value = 3;
    // Declared outside the inner scope, this sink outlives the compound that points to it, and its
    // own deletion entry comes only after the comparison. It gets the item through put but no
    // start, finish or property.
    RecordingSink downstream("next", journal);
    {
        RecordingCompound compound(journal);
        compound.setSink(&downstream);
        compound.setProperty(property::SYSTEM, &value);
        compound.start();
        EXPECT_TRUE(compound.put(&value));
        compound.finish();
    }
    EXPECT_EQ(journal,
              (Journal{"second.system=3", "first.system=3", "second.start", "first.start", "next.put 3",
                       "second.finish", "first.finish", "second.deleted", "first.deleted"}));
}

// Each setSink call adds a branch instead of replacing the previous one. With no branch connected,
// put answers true. Later S1 accepts 9, S2 refuses it, and put returns false without reaching S3.
TEST(While, FansOutInConnectionOrderAndStopsAtTheFirstRefusal) {
    Journal journal;
    RecordingSink s1("S1", journal), s2("S2", journal, false), s3("S3", journal);
    pipeline::While<int> fanOut;
    int item = 9;
    EXPECT_TRUE(fanOut.put(&item));

    fanOut.setSink(&s1);
    fanOut.setSink(&s2);
    fanOut.setSink(&s3);
    EXPECT_FALSE(fanOut.put(&item));
    EXPECT_EQ(journal, (Journal{"S1.put 9", "S2.put 9"}));
}

// Lets only items above zero through and inverts the answer that comes back, so a changed result
// can be told from one passed on as it was.
class Gatekeeper : public pipeline::ObservableFilter<int>::Observer {
  public:
    bool before(int* item) override { return *item > 0; }
    bool after(bool accepted) override {
        ++afterCalls;
        return !accepted;
    }
    int afterCalls = 0;
};

// For -1, before returns false, so put answers false and neither the next stage nor after is
// called. For 2, the next stage refuses and after(false) turns that into true. The default
// observer lets the item through and leaves the refusal unchanged.
TEST(ObservableFilter, ObserverVetoesBeforeAndMapsTheAnswerAfter) {
    Journal journal;
    RecordingSink refusing("next", journal, false);
    Gatekeeper gatekeeper;
    pipeline::ObservableFilter<int> observed(gatekeeper);
    observed.setSink(&refusing);

    int negative = -1;
    EXPECT_FALSE(observed.put(&negative));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(gatekeeper.afterCalls, 0);

    int positive = 2;
    EXPECT_TRUE(observed.put(&positive));
    EXPECT_EQ(journal, Journal{"next.put 2"});

    pipeline::ObservableFilter<int>::Observer defaults;
    pipeline::ObservableFilter<int> plain(defaults);
    plain.setSink(&refusing);
    EXPECT_FALSE(plain.put(&positive));
}

TEST(FunctionToSinkAdapter, AnswersWhatTheFunctionReturns) {
    std::vector<int> collected;
    auto appendEven = [&collected](int* item) {
        if (*item % 2 != 0) return false;
        collected.push_back(*item);
        return true;
    };
    // The lambda captures collected by reference, so what the adapter accepts shows up in the
    // local vector: 3 is refused and not stored, 4 is stored.
    pipeline::FunctionToSinkAdapter<decltype(appendEven), int> adapter(appendEven);
    int odd = 3, even = 4;
    EXPECT_FALSE(adapter.put(&odd));
    EXPECT_TRUE(adapter.put(&even));
    EXPECT_EQ(collected, std::vector<int>{4});
}

// A last-in first-out buffer: its sink and source sides share one Connectable.
class Stack : public pipeline::Buffer<int, int> {
  public:
    bool put(int* item) override {
        items.push_back(*item);
        return true;
    }
    bool get(int& out) override {
        // When the stack is empty, out keeps its old value.
        if (items.empty()) return false;
        out = items.back();
        items.pop_back();
        return true;
    }
    size_t size() const override { return items.size(); }
    void start() override { ++starts; }

    std::vector<int> items;
    int starts = 0;
};

// The collection owns the stack, so the test must not delete it. One start call has to count once
// although the stack is both a sink and a source.
TEST(Buffer, HoldsItemsUntilTakenAndIsOneStage) {
    auto* stack = new Stack;
    pipeline::ConnectableCollection collection;
    collection.add(stack);
    collection.start();
    EXPECT_EQ(stack->starts, 1);

    // Both references name the same object, so items put through input come back through output in
    // reverse: 2, then 1. The third get fails and leaves taken at 1.
    pipeline::Sink<int>& input = *stack;
    pipeline::Source<int>& output = *stack;
    int first = 1, second = 2, taken = 0;
    input.put(&first);
    input.put(&second);
    EXPECT_EQ(stack->size(), 2u);
    EXPECT_TRUE(output.get(taken));
    EXPECT_EQ(taken, 2);
    EXPECT_TRUE(output.get(taken));
    EXPECT_FALSE(output.get(taken));
    EXPECT_EQ(taken, 1);
}

// Broadcasts go newest first, so "loud" throws before "quiet" is started, and no start entry
// appears. Unwinding then destroys the collection, which still deletes both members.
TEST(ConnectableCollection, DeletesMembersWhenARunIsAbandoned) {
    Journal journal;
    class ThrowingSink : public RecordingSink {
      public:
        using RecordingSink::RecordingSink;
        void start() override { throw std::runtime_error("stage failed"); }
    };
    try {
        pipeline::ConnectableCollection collection;
        collection.add(new RecordingSink("quiet", journal));
        collection.add(new ThrowingSink("loud", journal));
        collection.start();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(journal, (Journal{"loud.deleted", "quiet.deleted"}));
}

}  // namespace
