// Labels of a log axis whose places the user gave: found by fuzzing, a place
// that is not a number (or 0 or below) was converted to int while labelling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graph/graph.h"
#include "base/memory.h"

namespace {

TEST(AxisLabels, LogPlacesThatCannotBeOnTheAxisGetNoLabel) {
    axis_struct ax;
    std::memset(&ax, 0, sizeof ax);
    ax.log = 1;
    ax.min = 1;
    ax.max = 100;
    const double places[] = {NAN, 0, -5, INFINITY, 10};
    ax.nplaces = 5;
    for (int i = 1; i <= 5; i++) ax.places[i] = places[i - 1];
    axis_labels(&ax, 1);
    ASSERT_EQ(ax.nnam, 5);
    for (int i = 1; i <= 4; i++) EXPECT_STREQ(ax.names[i], "") << "place " << places[i - 1];
    EXPECT_NE(std::strchr(ax.names[5], '1'), nullptr) << ax.names[5];
    for (int i = 1; i <= 5; i++) myfrees(ax.names[i], "graph text");
}

}  // namespace
