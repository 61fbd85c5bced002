// The helper of tests/e2e/win_*.sh: looks at the Windows desktop player from the
// outside, through the same Win32 calls any other program could make, and renders
// reference text for reading the player's display from a screenshot.
//
//   win_probe window
//       the main window (class "tarnwellmain"): its title, outer rectangle, client
//       origin and size in screen coordinates, style and child buttons. (Its menu
//       belongs to its own process; the tests use it with the mouse.)
//   win_probe menu EXE
//       MENU 101 as the program's resources hold it: popups and items with ids.
//   win_probe command WPARAM
//       posts WM_COMMAND with WPARAM (hexadecimal: the id in the low 16 bits, a
//       notification code in the high ones) to the main window, as a control would.
//   win_probe dialogs
//       every visible dialog (class #32770) of the desktop: its caption, outer
//       rectangle, style, whether it has an owner, and its controls.
//   win_probe text OUT.pbm TEXT.txt
//       the UTF-8 text of TEXT.txt drawn as the player draws its texts (in a memory
//       DC's default font, black on white), as a plain PBM of the text's own extent.
//
// Lines are "key=value" or "key value..."; rectangles are "x y width height".
// Exit status 0, or 1 when the window asked for does not exist.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void rect_print(const char* key, const RECT& rect)
{
    std::printf("%s %ld %ld %ld %ld\n", key, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
}

// The text of a window with its line breaks written as \n, so one control is one line.
std::string window_text(HWND window)
{
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            out += "\\n";
        else if (*c != '\r')
            out += *c;
    }
    return out;
}

void menu_print(HMENU menu, const std::string& prefix)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        char text[256] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        const std::string path = prefix.empty() ? text : prefix + "/" + text;
        HMENU popup = GetSubMenu(menu, i);
        if (popup) {
            std::printf("menu %s\n", path.c_str());
            menu_print(popup, path);
        } else {
            std::printf("menu %s=%u\n", path.c_str(), GetMenuItemID(menu, i));
        }
    }
}

// Child controls, in z order (creation order for ours): class, id, style, text and
// the rectangle in the parent's client coordinates.
BOOL CALLBACK child_print(HWND child, LPARAM parent_handle)
{
    HWND parent = reinterpret_cast<HWND>(parent_handle);
    if (GetParent(child) != parent)
        return TRUE;
    char class_name[64] = {};
    GetClassNameA(child, class_name, sizeof class_name);
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    std::printf("control class=%s id=%d style=0x%08lX rect=%ld,%ld,%ld,%ld text=%s\n", class_name,
                GetDlgCtrlID(child), static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)),
                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                window_text(child).c_str());
    return TRUE;
}

int window_show()
{
    HWND window = FindWindowA("tarnwellmain", nullptr);
    if (!window) {
        std::printf("no main window\n");
        return 1;
    }
    std::printf("title=%s\n", window_text(window).c_str());
    RECT outer;
    GetWindowRect(window, &outer);
    rect_print("outer", outer);
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    std::printf("style=0x%08lX\n", static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)));
    std::printf("visible=%d\n", IsWindowVisible(window) ? 1 : 0);
    std::printf("enabled=%d\n", IsWindowEnabled(window) ? 1 : 0);
    std::printf("has_menu=%d\n", GetMenu(window) ? 1 : 0);
    EnumChildWindows(window, child_print, reinterpret_cast<LPARAM>(window));
    return 0;
}

BOOL CALLBACK dialog_print(HWND window, LPARAM)
{
    char class_name[64] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    if (std::strcmp(class_name, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    HWND owner = GetWindow(window, GW_OWNER);
    std::printf("dialog title=%s owner=%s style=0x%08lX\n", window_text(window).c_str(),
                !owner                                          ? "none"
                : owner == FindWindowA("tarnwellmain", nullptr) ? "main"
                                                                : "other",
                static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)));
    RECT outer;
    GetWindowRect(window, &outer);
    rect_print("outer", outer);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::printf("client %ld %ld\n", origin.x, origin.y);
    EnumChildWindows(window, child_print, reinterpret_cast<LPARAM>(window));
    std::printf("end\n");
    return TRUE;
}

int menu_show(const char* exe)
{
    HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMENU menu = module ? LoadMenuA(module, MAKEINTRESOURCEA(101)) : nullptr;
    if (!menu) {
        std::printf("no menu 101 in %s\n", exe);
        return 1;
    }
    menu_print(menu, "");
    return 0;
}

int command_post(const char* wparam)
{
    HWND window = FindWindowA("tarnwellmain", nullptr);
    if (!window)
        return 1;
    return PostMessageA(window, WM_COMMAND, WPARAM(std::strtoul(wparam, nullptr, 16)), 0) ? 0 : 1;
}

int dialogs_show()
{
    EnumWindows(dialog_print, 0);
    return 0;
}

int text_render(const char* path, const char* text_path)
{
    FILE* in = std::fopen(text_path, "rb");
    if (!in)
        return 1;
    std::string utf8;
    for (int c; (c = std::fgetc(in)) != EOF;)
        utf8 += char(c);
    std::fclose(in);
    std::wstring text(utf8.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(),
                                           int(text.size()));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text.data(), length, &size);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return 1;
    SelectObject(dc, bitmap);
    RECT whole = {0, 0, size.cx, size.cy};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOutW(dc, 0, 0, text.data(), length);
    GdiFlush();
    FILE* out = std::fopen(path, "w");
    if (!out)
        return 1;
    // Plain PBM: 1 is black.
    std::fprintf(out, "P1\n%ld %ld\n", size.cx, size.cy);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (long y = 0; y < size.cy; y++) {
        for (long x = 0; x < size.cx; x++)
            std::fputs((pixels[y * size.cx + x] & 0xFFFFFF) < 0x808080 ? "1 " : "0 ", out);
        std::fputc('\n', out);
    }
    std::fclose(out);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "window") == 0)
        return window_show();
    if (argc == 3 && std::strcmp(argv[1], "menu") == 0)
        return menu_show(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "command") == 0)
        return command_post(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "dialogs") == 0)
        return dialogs_show();
    if (argc == 4 && std::strcmp(argv[1], "text") == 0)
        return text_render(argv[2], argv[3]);
    std::fprintf(stderr, "usage: win_probe window | menu EXE | command WPARAM | dialogs | text OUT.pbm TEXT.txt\n");
    return 2;
}
