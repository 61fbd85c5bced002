// The main window on a real display (run on a virtual X server): outer size, menu
// bar, button geometry, and the signals that become messages for main_window_proc.
#include "desktop/main_window.h"
#include "resources/command_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder {
    std::vector<std::string> calls;
};

// The lambdas capture nothing and find their recorder through the context pointer handed back to
// them, so the recorder must outlive the last call made through these operations.
WindowOperations recording_operations(Recorder* recorder)
{
    WindowOperations ops{};
    ops.play = [](void* c) { static_cast<Recorder*>(c)->calls.push_back("play"); };
    ops.stop = [](void* c) { static_cast<Recorder*>(c)->calls.push_back("stop"); };
    ops.pause = [](void* c) { static_cast<Recorder*>(c)->calls.push_back("pause"); };
    ops.load = [](void* c) { static_cast<Recorder*>(c)->calls.push_back("load"); };
    ops.about_show = [](void* c) { static_cast<Recorder*>(c)->calls.push_back("about"); };
    ops.quit_post = [](void* c, int code) {
        static_cast<Recorder*>(c)->calls.push_back("quit " + std::to_string(code));
    };
    ops.paint = [](void* c, intptr_t) { static_cast<Recorder*>(c)->calls.push_back("paint"); };
    // Leaves no entry, so the expected lists in these tests name the operations alone.
    ops.default_proc = [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    ops.context = recorder;
    return ops;
}

// Empties the event queue 50 times with 10 ms between, at least half a second in all. An empty
// queue does not mean the X server has finished: what arrives during a sleep is handled in the
// next round.
void events_settle()
{
    for (int i = 0; i < 50; ++i) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        g_usleep(10000);
    }
}

std::vector<GtkWidget*> children_of(GtkWidget* container)
{
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* l = list; l; l = l->next)
        out.push_back(GTK_WIDGET(l->data));
    // Frees the list cells but not the widgets, which still belong to the container.
    g_list_free(list);
    return out;
}

class GuiMainWindow : public testing::Test {
protected:
    // gtk_init_check reports a missing display where gtk_init would end the process.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
    void SetUp() override
    {
        ops = recording_operations(&recorder);
        main_window_create(&window, &ops);
        main_window_show(&window);
        // Sizes and positions are final only after the window is shown and its events are handled,
        // and the tests read them at once.
        events_settle();
    }
    void TearDown() override
    {
        // Null means the test has already destroyed the window. Destroying it here still posts a
        // quit to the recorder, which lives as long as the fixture.
        if (window.window)
            gtk_widget_destroy(window.window);
    }
    Recorder recorder;
    WindowOperations ops{};
    MainWindow window{};
};

TEST_F(GuiMainWindow, OuterSizeTitleAndNoResizing)
{
    GdkRectangle frame;
    // The frame extents include any border or title bar that a window manager adds.
    gdk_window_get_frame_extents(gtk_widget_get_window(window.window), &frame);
    EXPECT_EQ(frame.width, 300);
    EXPECT_EQ(frame.height, 200);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window.window)), "Tarnwell V0.2b");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(window.window)));

    GtkAllocation menu;
    GtkAllocation client;
    GtkAllocation display;
    gtk_widget_get_allocation(window.menu_bar, &menu);
    gtk_widget_get_allocation(window.client, &client);
    gtk_widget_get_allocation(window.display, &display);
    EXPECT_GT(menu.height, 10);
    EXPECT_EQ(window.menu_height, menu.height);
    EXPECT_EQ(client.y, menu.height); // the client area starts below the menu bar
    EXPECT_EQ(client.width, 300);
    // The menu bar takes its height out of the fixed 200: a bar of 25 would leave 175 for the
    // client area.
    EXPECT_EQ(client.height, 200 - menu.height);
    EXPECT_EQ(display.width, 300); // the whole picture, clipped by the client area
    EXPECT_EQ(display.height, 200);
}

TEST_F(GuiMainWindow, ButtonsSitAtTheirClientPositionsAndSizes)
{
    const char* captions[] = {"Play", "Stop", "Pause", "Load"};
    for (int i = 0; i < COMMAND_BUTTON_COUNT; ++i) {
        GtkWidget* button = window.buttons[i];
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), captions[i]);
        int x = -1;
        int y = -1;
        // Measured from the client area, so the menu bar's height does not enter into y.
        ASSERT_TRUE(gtk_widget_translate_coordinates(button, window.client, 0, 0, &x, &y));
        // Left edges fall at 0, 70, 140 and 210; with a width of 60 that leaves gaps of 10, and
        // the last button ends at 270.
        EXPECT_EQ(x, 70 * i) << captions[i];
        EXPECT_EQ(y, 120) << captions[i];
        EXPECT_EQ(gtk_widget_get_allocated_width(button), 60) << captions[i];
        EXPECT_EQ(gtk_widget_get_allocated_height(button), 30) << captions[i];
    }
}

TEST_F(GuiMainWindow, MenuBarHoldsFileAndHelpWithMnemonics)
{
    std::vector<GtkWidget*> popups = children_of(window.menu_bar);
    // Fatal, because the loop below indexes both entries.
    ASSERT_EQ(popups.size(), 2u);
    struct Expected {
        const char* popup;
        std::vector<std::string> items;
    };
    const Expected expected[] = {{"_File", {"_Open", "E_xit"}}, {"_Help", {"About Tarnwell"}}};
    for (int p = 0; p < 2; ++p) {
        GtkMenuItem* popup = GTK_MENU_ITEM(popups[p]);
        EXPECT_STREQ(gtk_menu_item_get_label(popup), expected[p].popup);
        EXPECT_TRUE(gtk_menu_item_get_use_underline(popup));
        std::vector<std::string> items;
        for (GtkWidget* item : children_of(gtk_menu_item_get_submenu(popup))) {
            EXPECT_FALSE(GTK_IS_SEPARATOR_MENU_ITEM(item));
            items.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
        }
        EXPECT_EQ(items, expected[p].items);
    }
}

TEST_F(GuiMainWindow, ClicksActivationsAndCloseBecomeMessages)
{
    recorder.calls.clear(); // the first paint after showing
    // Clicking and activating from code emit the signals before the call returns, so no events
    // need to run before the list is compared.
    for (GtkWidget* button : window.buttons)
        gtk_button_clicked(GTK_BUTTON(button));
    for (GtkWidget* popup : children_of(window.menu_bar))
        for (GtkWidget* item : children_of(gtk_menu_item_get_submenu(GTK_MENU_ITEM(popup))))
            gtk_menu_item_activate(GTK_MENU_ITEM(item));
    // The second "load" comes from Open in the File menu, which shares the Load button's
    // operation.
    std::vector<std::string> expected = {"play", "stop", "pause", "load", "load", "quit 0", "about"};
    EXPECT_EQ(recorder.calls, expected);

    // The close box posts the quit and leaves the window alone.
    recorder.calls.clear();
    // The close request is delivered through the main loop, so the quit is recorded only while
    // events settle.
    gtk_window_close(GTK_WINDOW(window.window));
    events_settle();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"quit 0"});
    ASSERT_NE(window.window, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(window.window));

    // Drawing the display is a paint message.
    recorder.calls.clear();
    // This only marks the widget as needing a redraw; the drawing happens once events run, and
    // must happen exactly once.
    gtk_widget_queue_draw(window.display);
    events_settle();
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"paint"});

    // Its destruction posts the quit too, and the window forgets its widgets.
    recorder.calls.clear();
    // Destruction runs its handlers before returning, so the checks follow directly. The null
    // window pointer also keeps TearDown from destroying it twice.
    gtk_widget_destroy(window.window);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"quit 0"});
    EXPECT_EQ(window.window, nullptr);
    EXPECT_EQ(window.display, nullptr);
}

} // namespace
