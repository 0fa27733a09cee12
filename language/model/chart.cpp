/*
 * Builds the messages, conditions and updates of a chart, groups them into regions and compares
 * cuts through those regions. The add methods append records numbered by position; once they have
 * run, the template's getRegions joins records that share a location and a line, and a line's
 * getRegions picks out and sorts the regions touching it. Regions point into the template's
 * records, so the template must outlive them. A missing part is a shared placeholder whose line
 * pointers are null, so a part is tested for being real before its lines are read.
 */
#include "language/model/chart.h"

#include "language/model/template.h"

#include <algorithm>
#include <string>

namespace Ardun {

namespace {

// Tests for null as well as for the placeholder number -1, so a part pointer set to null counts as
// missing too.
template <typename Record>
bool isReal(const Record* record) {
    return record != nullptr && record->nr != -1;
}

// A condition without anchors lies on no line, so the result is then false.
bool anchoredOn(const condition_t& condition, const instanceLine_t& line) {
    return std::any_of(condition.anchors.begin(), condition.anchors.end(),
                       [&](const instanceLine_t* anchor) { return anchor->nr == line.nr; });
}

// Dereferences the anchor, which is null in the placeholder; involves therefore tests isReal
// first.
bool anchoredOn(const lscUpdate_t& update, const instanceLine_t& line) {
    return update.anchor->nr == line.nr;
}

// A condition joined to a message may span more lines than the message's two.
bool involves(const chartRegion_t& region, const instanceLine_t& line) {
    if (isReal(region.message) &&
        (region.message->src->nr == line.nr || region.message->dst->nr == line.nr)) {
        return true;
    }
    // Still tested when the message misses the line, since the parts of a region may lie on
    // different lines.
    if (isReal(region.update) && anchoredOn(*region.update, line)) return true;
    return isReal(region.condition) && anchoredOn(*region.condition, line);
}

// Takes the pointer by reference and redirects it to the element inside the deque, not to a copy.
// The search compares nr rather than using it as an index, so number 7 among three records finds
// nothing and leaves part as it was.
template <typename Record>
void pointAtNumber(const Record*& part, const std::deque<Record>& records, int32_t number) {
    auto found =
        std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.nr == number; });
    if (found != records.end()) part = &*found;
}

// A number that is no longer in the list is ignored. getRegions relies on this when a second
// region takes a condition or update that an earlier one has already removed.
void removeNumber(std::vector<int32_t>& numbers, int32_t number) {
    auto found = std::find(numbers.begin(), numbers.end(), number);
    if (found != numbers.end()) numbers.erase(found);
}

template <typename Record>
std::vector<int32_t> numbersOf(const std::deque<Record>& records) {
    std::vector<int32_t> numbers;
    numbers.reserve(records.size());
    for (const Record& record : records)
        numbers.push_back(record.nr);
    return numbers;
}

}  // namespace

instanceLine_t* template_t::addInstanceLine() {
    instanceLine_t& line = instanceLines.emplace_back();
    // Read after the append, so the first line gets 0 and the number equals the index.
    line.nr = static_cast<int32_t>(instanceLines.size() - 1);
    return &line;
}

message_t* template_t::addMessage(const ident_t& source, const ident_t& target, int32_t location,
                                  bool inPrechart) {
    message_t& message = messages.emplace_back();
    message.nr = static_cast<int32_t>(messages.size() - 1);
    message.location = location;
    // The data of both symbols must point at an instanceLine_t, because the cast checks nothing at
    // run time. The label stays empty here and can be filled in through the returned pointer.
    message.src = static_cast<instanceLine_t*>(source.getData());
    message.dst = static_cast<instanceLine_t*>(target.getData());
    message.isInPrechart = inPrechart;
    return &message;
}

condition_t* template_t::addCondition(const std::vector<ident_t>& anchors, int32_t location, bool inPrechart,
                                      bool hot) {
    condition_t& condition = conditions.emplace_back();
    condition.nr = static_cast<int32_t>(conditions.size() - 1);
    condition.location = location;
    // Keeps the given order, which later decides which line's update a condition standing alone
    // takes first.
    for (const ident_t& anchor : anchors)
        condition.anchors.push_back(static_cast<instanceLine_t*>(anchor.getData()));
    condition.isInPrechart = inPrechart;
    condition.isHot = hot;
    return &condition;
}

lscUpdate_t* template_t::addLscUpdate(const ident_t& anchor, int32_t location, bool inPrechart) {
    lscUpdate_t& update = updates.emplace_back();
    update.nr = static_cast<int32_t>(updates.size() - 1);
    update.location = location;
    update.anchor = static_cast<instanceLine_t*>(anchor.getData());
    update.isInPrechart = inPrechart;
    return &update;
}

// A template with isTA set gives false whatever its mode says.
bool template_t::isInvariantChart() const {
    return !isTA && mode == "invariant";
}

// Returns the first match in the order the conditions were added. Since out is written only on
// success, a caller can chain two lookups with || and the second starts from an untouched pointer.
bool template_t::findCondition(int32_t location, const instanceLine_t& line, const condition_t*& out) const {
    for (const condition_t& condition : conditions) {
        if (condition.location == location && anchoredOn(condition, line)) {
            out = &condition;
            return true;
        }
    }
    return false;
}

bool template_t::findUpdate(int32_t location, const instanceLine_t& line, const lscUpdate_t*& out) const {
    for (const lscUpdate_t& update : updates) {
        if (update.location == location && anchoredOn(update, line)) {
            out = &update;
            return true;
        }
    }
    return false;
}

bool template_t::findUpdate(int32_t location, const std::vector<const instanceLine_t*>& lines,
                            const lscUpdate_t*& out) const {
    // An earlier line wins over an earlier update.
    for (const instanceLine_t* line : lines) {
        if (findUpdate(location, *line, out)) return true;
    }
    return false;
}

std::vector<chartRegion_t> template_t::getRegions() const {
    // The open lists hold the numbers of records that no region has taken yet; what is left in
    // them after a loop gets regions of its own in a later one.
    std::vector<int32_t> openConditions = numbersOf(conditions);
    std::vector<int32_t> openUpdates = numbersOf(updates);
    std::vector<chartRegion_t> regions;
    // Runs on through all three loops, so a region's number equals its index in the result:
    // messages first, then lone conditions, then lone updates.
    int32_t n = 0;

    // A condition or update at a message's location joins the message's region, looked for on the
    // target line first. It may join several message regions but leaves the open list at the first.
    for (const message_t& message : messages) {
        chartRegion_t region(n++);
        region.message = &message;
        const condition_t* condition = nullptr;
        if (findCondition(message.location, *message.dst, condition) ||
            findCondition(message.location, *message.src, condition)) {
            region.condition = condition;
            removeNumber(openConditions, condition->nr);
        }
        const lscUpdate_t* update = nullptr;
        if (findUpdate(message.location, *message.dst, update) ||
            findUpdate(message.location, *message.src, update)) {
            region.update = update;
            removeNumber(openUpdates, update->nr);
        }
        regions.push_back(region);
    }

    // The body removes only from openUpdates, so the list being walked does not change under the
    // loop.
    for (int32_t number : openConditions) {
        chartRegion_t region(n++);
        region.setCondition(conditions, number);
        // Copied because a vector of pointers to mutable lines does not convert to a vector of
        // pointers to const ones.
        const std::vector<const instanceLine_t*> anchors(region.condition->anchors.begin(),
                                                         region.condition->anchors.end());
        const lscUpdate_t* update = nullptr;
        // Searches all updates, not just the open ones, so an update already joined to a message
        // can appear in this region as well.
        if (findUpdate(region.condition->location, anchors, update)) {
            region.update = update;
            removeNumber(openUpdates, update->nr);
        }
        regions.push_back(region);
    }

    for (int32_t number : openUpdates) {
        chartRegion_t region(n++);
        region.setUpdate(updates, number);
        regions.push_back(region);
    }
    return regions;
}

std::vector<chartRegion_t> instanceLine_t::getRegions(const std::vector<chartRegion_t>& regions) const {
    std::vector<chartRegion_t> involved;
    for (const chartRegion_t& region : regions) {
        if (involves(region, *this)) involved.push_back(region);
    }
    // The comparison sees only locations, so the sort must be stable to keep ties in order:
    // regions 0, 1 and 2 at locations 5, 2 and 5 come out as 1, 0, 2.
    std::stable_sort(involved.begin(), involved.end());
    return involved;
}

// Starts with the placeholders' addresses, so the parts can be dereferenced before any is set.
chartRegion_t::chartRegion_t(int32_t nr)
    : nr(nr), message(&noMessage()), condition(&noCondition()), update(&noUpdate()) {}

// Created on the first call and shared by all regions; its default number -1 is what isReal
// recognises.
const message_t& chartRegion_t::noMessage() {
    static const message_t placeholder;
    return placeholder;
}

const condition_t& chartRegion_t::noCondition() {
    static const condition_t placeholder;
    return placeholder;
}

const lscUpdate_t& chartRegion_t::noUpdate() {
    static const lscUpdate_t placeholder;
    return placeholder;
}

// In regions made by getRegions the joined parts share one location, so the order of the tests
// matters only for regions put together by hand.
int32_t chartRegion_t::getLocation() const {
    if (isReal(message)) return message->location;
    if (isReal(condition)) return condition->location;
    if (isReal(update)) return update->location;
    return -1;
}

// With a real message, the flags of the condition and the update are not looked at.
bool chartRegion_t::isInPrechart() const {
    if (isReal(message)) return message->isInPrechart;
    if (isReal(condition)) return condition->isInPrechart;
    if (isReal(update)) return update->isInPrechart;
    return false;
}

void chartRegion_t::setMessage(const std::deque<message_t>& messages, int32_t number) {
    pointAtNumber(message, messages, number);
}

void chartRegion_t::setCondition(const std::deque<condition_t>& conditions, int32_t number) {
    pointAtNumber(condition, conditions, number);
}

void chartRegion_t::setUpdate(const std::deque<lscUpdate_t>& updates, int32_t number) {
    pointAtNumber(update, updates, number);
}

// Each part ends in a space and the last one is dropped. A hot condition labelled x builds "c: HOT
// x " and gives "s(c: HOT x)"; with placeholders only, the result is "s()" and nothing may be
// popped.
std::string chartRegion_t::toString() const {
    std::string parts;
    if (isReal(message)) parts += "m:" + message->label.toString() + " ";
    if (isReal(condition))
        parts += "c:" + std::string(condition->isHot ? " HOT " : "") + condition->label.toString() + " ";
    if (isReal(update)) parts += "u:" + update->label.toString() + " ";
    if (!parts.empty()) parts.pop_back();
    return "s(" + parts + ")";
}

void chartCut_t::erase(int32_t number) {
    auto found =
        std::find_if(regions.begin(), regions.end(), [&](const chartRegion_t& r) { return r.nr == number; });
    if (found != regions.end()) regions.erase(found);
}

bool chartCut_t::contains(int32_t number) const {
    return std::any_of(regions.begin(), regions.end(),
                       [&](const chartRegion_t& r) { return r.nr == number; });
}

bool chartCut_t::isInPrechart() const {
    return std::all_of(regions.begin(), regions.end(),
                       [](const chartRegion_t& r) { return r.isInPrechart(); });
}

// One region of the cut outside the prechart makes this false whatever region is; for an empty cut
// only region decides.
bool chartCut_t::isInPrechart(const chartRegion_t& region) const {
    return isInPrechart() && region.isInPrechart();
}

// Compares sorted copies, so order does not matter but repetition does: 3, 1 equals 1, 3, while 1,
// 1, 3 differs from 1, 3, 3. Only numbers are compared, so both cuts must use regions numbered by
// the same getRegions result.
bool chartCut_t::equals(const chartCut_t& other) const {
    if (regions.size() != other.regions.size()) return false;
    auto sortedNumbers = [](const std::vector<chartRegion_t>& of) {
        std::vector<int32_t> numbers;
        for (const chartRegion_t& region : of)
            numbers.push_back(region.nr);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    return sortedNumbers(regions) == sortedNumbers(other.regions);
}

}  // namespace Ardun
