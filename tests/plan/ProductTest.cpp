/*
 * Pins down the product's fixed lists: the shortcuts planned for the chosen places, and the names
 * and targets that bound what a record may hold. PlannedLinks asks a callback for the folder of
 * each place and skips a place that has none. Both tests spell out the same seven shortcuts in the
 * same order, so a change to one list has to be made in the other.
 */
#include <gtest/gtest.h>

#include "plan/Product.h"

#include <optional>
#include <string>
#include <vector>

TEST(Product, ThePlannedLinksArePlaceByPlaceEachOnceTheUninstallersLastInTheGroup) {
    // Builds the callback for one choice of places. The flags are captured by value, because the
    // callback is used after this function has returned.
    auto folders = [](bool group, bool desktop, bool startup) {
        return [=](Place place) -> std::optional<std::string> {
            if (place == Place::Group && group) return std::string("G\\");
            if (place == Place::Desktop && desktop) return std::string("D\\");
            if (place == Place::Startup && startup) return std::string("S\\");
            return std::nullopt;
        };
    };
    const std::vector<std::string> group{"G\\Tempovar.lnk",      "G\\Lap Timer.lnk",    "G\\Shift Editor.lnk",
                                         "G\\Places Editor.lnk", "G\\Clock Server.lnk", "G\\Tempovar User Guide.lnk",
                                         "G\\UnInstall Tempovar.lnk"};
    std::vector<std::string> all = group;
    all.insert(all.end(), {"D\\Tempovar.lnk", "S\\Tempovar.lnk"});
    // Seven links in the group, then one each on the desktop and in the startup folder: nine in
    // all.
    EXPECT_EQ(all, PlannedLinks(folders(true, true, true)));
    EXPECT_EQ(group, PlannedLinks(folders(true, false, false)));
    EXPECT_EQ((std::vector<std::string>{"S\\Tempovar.lnk"}), PlannedLinks(folders(false, false, true)));
    EXPECT_TRUE(PlannedLinks(folders(false, false, false)).empty());
    // Where two places are one folder, a link of the same name is made once.
    EXPECT_EQ(group, PlannedLinks([](Place p) -> std::optional<std::string> {
                  return p == Place::Startup ? std::nullopt : std::optional<std::string>("G\\");
              }));
}

TEST(Product, TheRecordsBoundsNameEachShortcutOnceWithTheFileItLeadsTo) {
    const RecordBounds b = ProductRecordBounds();
    std::vector<std::string> names;
    for (const auto& s : b.shortcuts) names.push_back(s.name + " > " + s.target);
    EXPECT_EQ((std::vector<std::string>{"Tempovar.lnk > tempovar.exe", "Lap Timer.lnk > tvtimer.exe",
                                        "Shift Editor.lnk > tvshift.exe", "Places Editor.lnk > TVPlaces.exe",
                                        "Clock Server.lnk > tvserver.exe", "Tempovar User Guide.lnk > UserGuide.pdf",
                                        "UnInstall Tempovar.lnk > uninstall.bat"}),
              names);
    EXPECT_STREQ("tempovar.conf", kSettingsFile);
    // Ends in a backslash, so a file name can be put straight behind it.
    EXPECT_STREQ("data\\", kKeptFolder);
    EXPECT_STREQ("tempovar.exe", kMainProgram);
}
