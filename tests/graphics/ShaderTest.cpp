/*
 * Runs parseShaderSource over a table of file texts and checks the exact vertex and fragment
 * strings it returns. SCOPED_TRACE puts each case's label on any failure message, so one loop
 * covers every rule.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/Shader.h"

namespace {

// One row of the table: a label, the whole file text, and the strings expected in the vertex and
// fragment fields. Every non-empty expected string ends in a line feed.
struct ParseCase {
    const char* name;
    const char* text;
    const char* vertex;
    const char* fragment;
};

TEST(ShaderTest, FileParserSplitsTheStagesAtShaderLines) {
    const ParseCase cases[] = {
        {"two sections", "#shader vertex\nv1\nv2\n#shader fragment\nf1\n", "v1\nv2\n", "f1\n"},
        {"a section opened again joins its pieces in file order",
         "#shader vertex\nv1\n#shader fragment\nf1\n#shader vertex\nv2\n", "v1\nv2\n", "f1\n"},
        {"a line naming both stages opens the vertex one", "#shader vertex fragment\nv\n", "v\n", ""},
        {"a shader line naming neither stage keeps the current one",
         "#shader fragment\nf1\n#shader geometry\nf2\n", "", "f1\nf2\n"},
        {"lines before the first section are dropped", "#version 330\n#shader vertex\nv\n", "v\n", ""},
        {"the last line gets its line feed", "#shader fragment\nf", "", "f\n"},
        {"empty lines are kept", "#shader vertex\n\nv\n", "\nv\n", ""},
        {"the marker may sit inside a line", "  // #shader fragment\nf\n", "", "f\n"},
        {"no sections at all", "void main() {}\n", "", ""},
        {"an empty file", "", "", ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const tork::ShaderSources sources = tork::parseShaderSource(c.text);
        EXPECT_EQ(sources.vertex, c.vertex);
        EXPECT_EQ(sources.fragment, c.fragment);
    }
}

} // namespace
