// Menus from templates: structure, initial states, check and enable states
// by command identifier in any submenu, the class menu, menu choices.
#include <gtest/gtest.h>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/platform/winsys/window_test_support.h"

namespace {

// Shaped like the program's menu: three popups, separators, grayed items.
const platform::MenuItemTemplate kMenu[] = {
    {"&File", 0, MF_POPUP},          {"&Open", 100, 0},
    {"&Send", 101, MF_GRAYED},       {nullptr, 0, MF_SEPARATOR},
    {"E&xit", 103, MF_END},          {"&Options", 0, MF_POPUP},
    {"&Connect", 111, MF_CHECKED},   {"&Settings...", 112, MF_DISABLED | MF_END},
    {"&Help", 0, MF_POPUP | MF_END}, {"&Contents", 114, 0},
    {nullptr, 0, MF_SEPARATOR},      {"&About...", 113, MF_END},
};
const platform::MenuTemplate kMenus[] = {{"TESTMENU", kMenu}};
// Each list is followed by its count. There is one menu, and the other kinds of resource are
// empty.
const platform::ResourceSet kSet = {kMenus, 1, nullptr, 0, nullptr, 0, nullptr, 0};

using MenuTest = ResourceTest<&kSet>;

TEST_F(MenuTest, BuildsTheTreeFromTheTemplate) {
    // The name is given in small letters although the template has capitals: names are compared
    // without case.
    HMENU menu = LoadMenu(inst, "testmenu");
    ASSERT_NE(menu, 0);
    std::vector<platform::MenuItemView> top = platform::ViewMenu(menu);
    // The template is one flat list. MF_POPUP opens a submenu whose items follow at once, and
    // MF_END closes the level it stands on. "&Help" carries both, since it is the last popup of
    // the top level and has items of its own.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].text, "&File");
    EXPECT_EQ(top[2].text, "&Help");
    std::vector<platform::MenuItemView> file = platform::ViewMenu(top[0].submenu);
    // The separator counts as an item: "&Open", "&Send", the separator and "E&xit" make four,
    // which is why "E&xit" is at index 3.
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[1].id, 101u);
    EXPECT_TRUE(file[2].separator);
    EXPECT_EQ(file[3].text, "E&xit");
    EXPECT_EQ(platform::ViewMenu(top[1].submenu).size(), 2u);
    std::vector<platform::MenuItemView> help = platform::ViewMenu(top[2].submenu);
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[2].id, 113u);
    EXPECT_EQ(LoadMenu(inst, "NOMENU"), 0);
}

TEST_F(MenuTest, InitialStatesComeFromTheTemplate) {
    HMENU menu = LoadMenu(inst, "TESTMENU");
    struct Case {
        UINT id;
        int16_t state;
    };
    // The identifiers belong to items in three submenus, yet they are looked up from the top menu.
    // A grayed item is reported as disabled too, while 112, disabled in the template, is not
    // reported as grayed. An unknown identifier gives -1, which no state can be mistaken for.
    const Case cases[] = {
        {100, 0},           {101, MF_GRAYED | MF_DISABLED},
        {103, 0},           {111, MF_CHECKED},
        {112, MF_DISABLED}, {113, 0},
        {999, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetMenuState(menu, c.id, MF_BYCOMMAND), c.state);
    }
}

TEST_F(MenuTest, CheckAndEnableReturnThePreviousState) {
    HMENU menu = LoadMenu(inst, "TESTMENU");
    // The answer is the state before the call: 111 starts checked in the template, so the first
    // call returns MF_CHECKED and the same call again returns MF_UNCHECKED.
    EXPECT_EQ(CheckMenuItem(menu, 111, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 111, MF_UNCHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 111, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(menu, 111, 0), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 555, MF_CHECKED), -1);

    EXPECT_EQ(EnableMenuItem(menu, 101, MF_ENABLED), MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(GetMenuState(menu, 101, 0), 0);
    // The new state replaces the old one as a whole: the item was disabled without being grayed
    // and is both afterwards.
    EXPECT_EQ(EnableMenuItem(menu, 112, MF_DISABLED | MF_GRAYED), MF_DISABLED);
    EXPECT_EQ(GetMenuState(menu, 112, 0), MF_DISABLED | MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 555, MF_ENABLED), -1);
    // Checking and enabling are independent.
    CheckMenuItem(menu, 112, MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 112, 0), MF_CHECKED | MF_DISABLED | MF_GRAYED);
    // The item is checked as well at this point, but the answer holds the enable bits alone. The
    // check mark must survive the call, as the next line shows.
    EXPECT_EQ(EnableMenuItem(menu, 112, MF_ENABLED), MF_DISABLED | MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 112, 0), MF_CHECKED);
}

TEST_F(MenuTest, ClassMenuBelongsToEachTopLevelWindow) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &LoggingProc;
    wc.lpszClassName = "MENUWND";
    wc.hInstance = inst;
    wc.lpszMenuName = "TESTMENU";
    ASSERT_NE(RegisterClass(&wc), 0);
    // Both windows take their menu from the class, which holds a resource name and not a menu.
    // Each window gets a menu loaded for itself.
    HWND a = CreateWindow("MENUWND", "a", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, inst, nullptr);
    HWND b = CreateWindow("MENUWND", "b", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, inst, nullptr);
    ASSERT_NE(GetMenu(a), 0);
    ASSERT_NE(GetMenu(b), 0);
    EXPECT_NE(GetMenu(a), GetMenu(b));
    // If the two windows shared one menu, this change in the first would show in the second.
    CheckMenuItem(GetMenu(a), 111, MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(GetMenu(b), 111, 0), MF_CHECKED);
    // The menu bar takes 16 pixels from the client area.
    RECT r{};
    GetClientRect(a, &r);
    // Of the 100 rows, the caption takes 16, the menu bar 16 and the bottom border 8, which leaves
    // 60.
    EXPECT_EQ(r.bottom, 100 - 16 - 16 - 8);
    // A child has no menu; its HMENU argument is its identifier.
    HWND child = CreateWindow("MENUWND", "", WS_CHILD, 0, 0, 10, 10, a, static_cast<HMENU>(7), inst,
                              nullptr);
    EXPECT_EQ(GetMenu(child), 0);
    // Destroying the window frees its menu.
    HMENU menu = GetMenu(a);
    DestroyWindow(a);
    // The handle was fetched before the window was destroyed. With the menu gone, the lookup gives
    // -1 as for an item that does not exist.
    EXPECT_EQ(GetMenuState(menu, 111, 0), -1);
}

TEST_F(MenuTest, ChoosingAnItemPostsItsCommandOnlyWhenEnabled) {
    // For a top-level window the HMENU argument is the menu itself. The class used here is the
    // plain test class, so the menu must come from this argument.
    HWND h = CreateWindow("TESTWND", "m", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0,
                          LoadMenu(inst, "TESTMENU"), inst, nullptr);
    ASSERT_NE(GetMenu(h), 0);
    EXPECT_FALSE(platform::ChooseMenuItem(h, 101));  // grayed
    EXPECT_FALSE(platform::ChooseMenuItem(h, 112));  // disabled
    EXPECT_FALSE(platform::ChooseMenuItem(h, 999));  // absent
    // Choosing posts the command and does not send it, so nothing arrives until the queue is read
    // below.
    EXPECT_TRUE(platform::ChooseMenuItem(h, 113));
    EnableMenuItem(GetMenu(h), 101, MF_ENABLED);
    EXPECT_TRUE(platform::ChooseMenuItem(h, 101));
    MSG msg{};
    // The queue is read in the order of the choices: 113 and then 101. The three refused choices
    // must have left nothing, so a message from one of them would turn up here first.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_COMMAND);
    EXPECT_EQ(msg.wParam, 113);
    EXPECT_EQ(msg.lParam, 0);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 101);
    // Two accepted choices make two messages, and the queue must now be empty.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(MenuTest, StateChangesAskForARedraw) {
    HWND h = CreateWindow("TESTWND", "m", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0,
                          LoadMenu(inst, "TESTMENU"), inst, nullptr);
    // Creating the window may have been recorded too, so the record is emptied to leave the
    // changes made below.
    fe.changed.clear();
    CheckMenuItem(GetMenu(h), 111, MF_CHECKED);  // no change
    EXPECT_TRUE(fe.changed.empty());
    CheckMenuItem(GetMenu(h), 111, MF_UNCHECKED);
    // The call names a menu, but the front-end is told the window that owns it, and once. Setting
    // the state the item already had told it nothing, which saves a needless redraw.
    EXPECT_EQ(fe.changed, std::vector<HWND>{h});
}

}  // namespace
