// A flood of one message about a file is cut to a few lines and one line with the count.
#include "core/RepeatLimiter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tork::RepeatLimiter;

// With a limit of 2, only the first two of the 1000 child lines pass and the other 998 are
// counted; the three "Body" lines show two and count one. The limiter writes the counts when it is
// destroyed, each quoting the first line it held back ("e2").
TEST(RepeatLimiter, PassesAFewOfEachKindThenCountsTheRest) {
    std::ostringstream out;
    {
        // The limiter is attached to out only for this block, with "level.json" as the file named
        // in its count lines.
        RepeatLimiter limiter("level.json", out, 2);
        for (int i = 0; i < 1000; ++i)
            out << "Entity \"e" << i << "\": cannot add \"c" << i << "\" as a child" << std::endl;
        out << "level.json: member 'ui' is not an array; not read\n";
        for (int i = 0; i < 3; ++i)
            out << "Type: \"Body\" already exist in \"e" << i << "\"!" << std::endl;
        // A line with no end passes through unchanged, so the first count line follows it directly
        // on the same line.
        out << "a line without its end";
    }
    // Once the limiter is gone, out writes straight through again.
    out << "after\n";
    EXPECT_EQ("Entity \"e0\": cannot add \"c0\" as a child\n"
              "Entity \"e1\": cannot add \"c1\" as a child\n"
              "level.json: member 'ui' is not an array; not read\n"
              "Type: \"Body\" already exist in \"e0\"!\n"
              "Type: \"Body\" already exist in \"e1\"!\n"
              "a line without its end"
              "level.json: 998 more lines like \"Entity \"e2\": cannot add \"c2\" as a child\" not shown\n"
              "level.json: 1 more line like \"Type: \"Body\" already exist in \"e2\"!\" not shown\n"
              "after\n",
              out.str());
}

TEST(RepeatLimiter, KindsIgnoreQuotedNamesAndNumbers) {
    // Quoted names and numbers are ignored when two lines are compared, so these two are one kind.
    EXPECT_EQ(RepeatLimiter::kindOf("a.json: entry 12 of \"Fox\" is bad"),
              RepeatLimiter::kindOf("a.json: entry 7 of \"Chicken_3\" is bad"));
    // Any other word that differs makes a new kind.
    EXPECT_NE(RepeatLimiter::kindOf("a.json: entry 12 is bad"),
              RepeatLimiter::kindOf("a.json: entry 12 is ok"));
}

} // namespace
