// Scenario charts: the instance lines of a chart, the messages between them, the conditions that
// span some of them and the updates attached to one, each at a vertical location and possibly in
// the chart's prechart.
//
// The scenario translator cuts a chart into regions (a message with the condition and the update
// at its location on its lines, or a condition or update on its own) and walks cuts through them.
// A region that lacks a part points at a placeholder, a record numbered -1; the placeholders are
// shared and immutable, so regions are plain values that never own what they point at. Lines are
// matched by number, never by address or name, so the same chart gives the same regions every run.
#ifndef KALVEX_LANGUAGE_MODEL_CHART_H
#define KALVEX_LANGUAGE_MODEL_CHART_H

#include "language/model/expression.h"
#include "language/model/instance.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Ardun {

struct chartRegion_t;

// The symbol of a line has an INSTANCE_LINE type. A line named with arguments, "P(1,2)", describes
// in its instance part the instance of P it stands for.
struct instanceLine_t : instance_t {
    int32_t nr = 0;  // index in the chart's instanceLines

    // The regions that involve this line, ordered by location; regions at one location keep the
    // order they have in regions.
    std::vector<chartRegion_t> getRegions(const std::vector<chartRegion_t>& regions) const;
};

// A number of -1 marks a placeholder. The chart's numbers equal the indices in their queues.
struct message_t {
    int32_t nr = -1;
    int32_t location = 0;
    instanceLine_t* src = nullptr;
    instanceLine_t* dst = nullptr;
    expression_t label;  // a SYNC over the message's channel
    bool isInPrechart = false;
};

struct condition_t {
    int32_t nr = -1;
    int32_t location = 0;
    std::vector<instanceLine_t*> anchors;  // the lines it spans, in the order given
    expression_t label;
    bool isInPrechart = false;
    bool isHot = false;
};

struct lscUpdate_t {
    int32_t nr = -1;
    int32_t location = 0;
    instanceLine_t* anchor = nullptr;
    expression_t label;
    bool isInPrechart = false;
};

// Every part points at a record of the chart or at the placeholder of its kind.
struct chartRegion_t {
    int32_t nr = 0;
    const message_t* message;
    const condition_t* condition;
    const lscUpdate_t* update;

    // A region of placeholders only.
    explicit chartRegion_t(int32_t nr = 0);

    static const message_t& noMessage();
    static const condition_t& noCondition();
    static const lscUpdate_t& noUpdate();

    // The location of the message, else of the condition, else of the update; -1 for placeholders
    // only.
    int32_t getLocation() const;
    // Whether the first real part of message, condition and update lies in the prechart.
    bool isInPrechart() const;
    // Regions are ordered by location.
    bool operator<(const chartRegion_t& other) const { return getLocation() < other.getLocation(); }

    // Each points the part at the record numbered number, and leaves it when there is none.
    void setMessage(const std::deque<message_t>& messages, int32_t number);
    void setCondition(const std::deque<condition_t>& conditions, int32_t number);
    void setUpdate(const std::deque<lscUpdate_t>& updates, int32_t number);

    // "s(m:a! u:x = 1)": the labels of the real parts.
    std::string toString() const;
};

struct chartCut_t {
    int32_t nr = 0;  // set and read by the scenario translator
    std::vector<chartRegion_t> regions;

    // Removes the first region numbered number; the others keep their order.
    void erase(int32_t number);
    bool contains(int32_t number) const;
    // True when every region is in the prechart, so also for an empty cut.
    bool isInPrechart() const;
    bool isInPrechart(const chartRegion_t& region) const;
    // The same region numbers, each as often.
    bool equals(const chartCut_t& other) const;
};

}  // namespace Ardun

#endif
