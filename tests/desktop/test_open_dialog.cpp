// The open dialog's file filter: zsid files in any letter case, nothing else.
#include "app/desktop/message_box_gtk.h"

#include <gtest/gtest.h>

namespace {

TEST(OpenDialog, TheFilterMatchesTheExtensionInAnyCase)
{
    GtkFileFilter* filter = zsid_file_filter_create();
    g_object_ref_sink(filter);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "zsid files");
    const struct {
        const char* name;
        bool shown;
    } cases[] = {
        {"demo.zsid", true},  {"DEMO.ZSID", true},       {"Demo.ZSid", true}, {".zsid", true},
        {"demo.zsi", false},  {"demo.zsid.txt", false},  {"demozsid", false}, {"demo.sid", false},
    };
    for (const auto& c : cases) {
        GtkFileFilterInfo info{};
        info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
        info.display_name = c.name;
        info.filename = c.name;
        EXPECT_EQ(gtk_file_filter_filter(filter, &info) != FALSE, c.shown) << c.name;
    }
    g_object_unref(filter);
}

} // namespace
