// The open dialog's file filters: zsid files, sid files and both, each in any
// letter case, nothing else.
#include "desktop/message_box_gtk.h"

#include <gtest/gtest.h>

namespace {

// Runs the same table of names through the three filters. Only the last extension counts, so
// "demo.zsid.txt" is refused, while ".zsid" passes with nothing before the dot.
TEST(OpenDialog, TheFiltersMatchTheirExtensionsInAnyCase)
{
    struct Filter {
        GtkFileFilter* (*create)();
        const char* name;
    } filters[] = {
        {zsid_file_filter_create, "zsid files"},
        {sid_file_filter_create, "sid files"},
        {tune_file_filter_create, "zsid and sid files"},
    };
    const struct {
        const char* name;
        // Indexed by the filter's place in the array above, so the two orders must agree.
        bool shown[3]; // by zsid files, sid files, both
    } cases[] = {
        {"demo.zsid", {true, false, true}},   {"DEMO.ZSID", {true, false, true}},
        {"Demo.ZSid", {true, false, true}},   {".zsid", {true, false, true}},
        {"demo.sid", {false, true, true}},    {"DEMO.SID", {false, true, true}},
        {"Demo.Sid", {false, true, true}},    {"demo.zsi", {false, false, false}},
        {"demo.zsid.txt", {false, false, false}}, {"demozsid", {false, false, false}},
        {"demo.sid.zip", {false, false, false}},  {"demosid", {false, false, false}},
    };
    for (int f = 0; f < 3; ++f) {
        GtkFileFilter* filter = filters[f].create();
        // A new filter has a floating reference; sinking it makes this test the owner, so the
        // unref below releases it.
        g_object_ref_sink(filter);
        EXPECT_STREQ(gtk_file_filter_get_name(filter), filters[f].name);
        for (const auto& c : cases) {
            GtkFileFilterInfo info{};
            // Tells GTK which fields of info are filled in. Combining the flags yields an int,
            // hence the cast.
            info.contains =
                static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
            info.display_name = c.name;
            info.filename = c.name;
            EXPECT_EQ(gtk_file_filter_filter(filter, &info) != FALSE, c.shown[f]) << filters[f].name << ": " << c.name;
        }
        g_object_unref(filter);
    }
}

} // namespace
