/*
 * Loads hand-written imgui.ini text through the registered Dock settings handler and checks both
 * the parsed docks, through dockPanels(), and the Dock lines written back on save. Each fixture
 * registers the handler on construction and shuts the docks down on destruction. The load helper
 * captures stderr so that tests can count warnings, and saveDockLines cuts the Dock sections out
 * of a full save. The cases cover round trips, out-of-range indices and links, overlong fields,
 * oversized counts and a file with no Dock section.
 */
#include <gtest/gtest.h>

#include "editor/DockSettings.h"
#include "support/GuiDriver.h"

namespace tork::test {
namespace {

class DockSettingsTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so gui already exists when the handler is
    // registered.
    DockSettingsTest() { registerDockSettings(); }
    ~DockSettingsTest() override { shutdownDocks(); }

    std::string load(const std::string& ini) {
        testing::internal::CaptureStderr();
        ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
        return testing::internal::GetCapturedStderr();
    }
    // The "Dock" lines of a settings save.
    static std::string saveDockLines() {
        const std::string all = ImGui::SaveIniSettingsToMemory();
        std::string out;
        std::size_t at = 0;
        bool inDock = false;
        while (at < all.size()) {
            const std::size_t end = all.find('\n', at);
            const std::string line = all.substr(at, end - at);
            // Each header line decides whether the lines after it are kept: only sections whose
            // header starts with [Dock] are copied, and blank lines are dropped.
            if (!line.empty() && line[0] == '[') inDock = line.rfind("[Dock]", 0) == 0;
            if (inDock && !line.empty()) out += line + "\n";
            // When no newline is left, find returns npos, substr takes the rest of the text, and
            // the loop ends.
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return out;
    }

    GuiDriver gui;
};

// Builds one full record as the save writes it, with prev naming another record's index and every
// other link -1; for example, record(0, "Z", 3, 40, -1) gives x=3, size_x=40 and no links.
std::string record(int index, const std::string& label, int x, int sizeX, int prev) {
    return "[Dock][Dock:" + std::to_string(index) + "]\nlabel=" + label + "\nx=" + std::to_string(x) +
           "\ny=0\nsize_x=" + std::to_string(sizeX) +
           "\nsize_y=-1\nactive=1\nopened=0\nlocation=\nstatus=1\nprev=" + std::to_string(prev) +
           "\nnext=-1\nchild0=-1\nchild1=-1\nparent=-1\n";
}

TEST_F(DockSettingsTest, RecordsPassThroughUnchangedInPanelOrder) {
    const std::string zeta = "[Dock][panel:zeta]\n[Dock][Size:1]\n" + record(0, "Z", 3, 40, -1);
    const std::string alpha = "[Dock][panel:alpha]\n[Dock][Size:2]\n" + record(0, "First", 12, -1, 1) +
                              record(1, "Second", 7, 30, -1);
    load(zeta + alpha);
    // Panels come back ordered by name, alpha before zeta, although zeta was loaded first; each
    // record is written back unchanged.
    EXPECT_EQ(saveDockLines(), alpha + zeta);
    const Dock& first = *dockPanels()["alpha"].docks[0];
    EXPECT_FLOAT_EQ(first.pos.x, 12.0f);
    EXPECT_FLOAT_EQ(first.size.x, -1.0f);
    // prev=1 is resolved on load into a pointer to the panel's second dock, and the id is the hash
    // of the label.
    EXPECT_EQ(first.prev, dockPanels()["alpha"].docks[1]);
    EXPECT_EQ(first.id, ImHashStr("First", 0, 0));
}

TEST_F(DockSettingsTest, BadLinksAndHeadersAreDroppedAndPositionsTruncated) {
    // Size:3 makes three records, and Dock:9 lies past them, so its x=4 is dropped. The second
    // Size:2 adds two more, making index 4 valid. panel:nothing has no Size line, so its Dock:0
    // creates no panel.
    load("[Dock][panel:p]\n[Dock][Size:3]\n[Dock][Dock:0]\nprev=5\nnext=2\n[Dock][Dock:9]\nx=4\n"
         "[Dock][Size:2]\n[Dock][Dock:4]\nlabel=late\n[Dock][panel:nothing]\n[Dock][Dock:0]\nx=1\n");
    DockContext& panel = dockPanels()["p"];
    ASSERT_EQ(panel.docks.Size, 5); // two Size headers append
    // prev=5 names none of the three records then loaded, so it stays null, while next=2 links to
    // the third dock.
    EXPECT_EQ(panel.docks[0]->prev, nullptr);
    EXPECT_EQ(panel.docks[0]->next, panel.docks[2]);
    EXPECT_STREQ(panel.docks[4]->label, "late");
    EXPECT_EQ(dockPanels().count("nothing"), 0u);
    // 12.7 is saved as x=12, because positions are written truncated to whole numbers.
    panel.docks[1]->pos.x = 12.7f;
    const std::string saved = saveDockLines();
    EXPECT_NE(
        saved.find("[Dock][Dock:0]\nlabel=\nx=0\ny=0\nsize_x=-1\nsize_y=-1\nactive=1\nopened=0\nlocation=\n"
                   "status=1\nprev=-1\nnext=2\n"),
        std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[Dock][Dock:1]\nlabel=\nx=12\n"), std::string::npos) << saved;
}

// Records are numbered from 0, so a header naming the count read so far names none yet; -1 is
// the file's word for no link, also over a link an earlier line set.
TEST_F(DockSettingsTest, AHeaderOnePastTheRecordsAndLinksOfMinusOneSetNothing) {
    const std::string links = "prev=1\nnext=1\nchild0=1\nchild1=1\nparent=1\n";
    const std::string none = "prev=-1\nnext=-1\nchild0=-1\nchild1=-1\nparent=-1\n";
    // Record 0 gets each link set to 1 and then to -1, so the -1 lines clear them. Dock:2 arrives
    // while only two records exist, so its label, x and prev reach nothing. Size:1 then adds a
    // third record, but Dock:3 is again one past the end, which leaves that record's label null.
    load("[Dock][panel:p]\n[Dock][Size:2]\n[Dock][Dock:0]\nlabel=zero\n" + links + none +
         "[Dock][Dock:1]\nlabel=one\n" + links + "[Dock][Dock:2]\nlabel=stray\nx=99\nprev=0\n" +
         "[Dock][Size:1]\n[Dock][Dock:3]\nlabel=late\n");
    DockContext& panel = dockPanels()["p"];
    ASSERT_EQ(panel.docks.Size, 3);
    const Dock& zero = *panel.docks[0];
    EXPECT_EQ(zero.prev, nullptr);
    EXPECT_EQ(zero.next, nullptr);
    EXPECT_EQ(zero.children[0], nullptr);
    EXPECT_EQ(zero.children[1], nullptr);
    EXPECT_EQ(zero.parent, nullptr);
    const Dock& one = *panel.docks[1];
    EXPECT_EQ(one.prev, &one); // the links of record 1 are kept: the stray lines reached nothing
    EXPECT_EQ(one.parent, &one);
    EXPECT_STREQ(one.label, "one");
    for (const Dock* dock : panel.docks)
        EXPECT_NE(dock->pos.x, 99.0f);
    EXPECT_EQ(panel.docks[2]->label, nullptr);
    EXPECT_EQ(saveDockLines().find("stray"), std::string::npos);
    EXPECT_EQ(saveDockLines().find("late"), std::string::npos);
}

TEST_F(DockSettingsTest, HugeOrOverlongInputIsBoundedAndTheRestStillLoads) {
    const std::string longText(300, 'L');
    // A count of two billion is refused with a warning naming the line, and the count too large
    // for an integer gives the second warning line. The Window section between them still loads.
    const std::string err =
        load("[Dock][panel:big]\n[Dock][Size:2000000000]\n[Dock][Size:99999999999999999999]\n"
             "[Window][Debug##Default]\nPos=10,20\nSize=400,400\n"
             "[Dock][panel:ok]\n[Dock][Size:1]\n[Dock][Dock:0]\nlabel=" +
             longText + "\nlocation=" + longText + "\n");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("imgui.ini: [Dock][Size:2000000000]"), std::string::npos) << err;
    EXPECT_EQ(dockPanels()["big"].docks.Size, 0);
    ASSERT_EQ(dockPanels()["ok"].docks.Size, 1);
    // The label keeps its first 63 characters and location its first 15. The rest of the 300 is
    // dropped and the record still loads.
    EXPECT_EQ(std::string(dockPanels()["ok"].docks[0]->label), std::string(63, 'L'));
    EXPECT_EQ(std::string(dockPanels()["ok"].docks[0]->location), std::string(15, 'L'));
    EXPECT_NE(ImGui::FindWindowSettings(ImHashStr("Debug##Default")), nullptr);
}

TEST_F(DockSettingsTest, WithoutASectionNothingIsWritten) {
    load("[Window][Debug##Default]\nPos=10,20\n");
    EXPECT_TRUE(dockPanels().empty());
    EXPECT_EQ(saveDockLines(), "");
}

} // namespace
} // namespace tork::test
