// The display pane: a multi-line edit control that serves as the program's
// log. Text is only ever added at its end; typed characters are dropped.
#include "ui/display_pane.h"

#include "app/app_state.h"
#include "platform/api/window_api.h"

// Puts an empty selection at the end of the text; wParam 1 keeps the view
// where it is.
static void CaretToEnd() {
    SendMessage(App.hWndEdit, EM_SETSEL, 1, MAKELPARAM(PANE_END, PANE_END));
}

void AppendText(LPCSTR text) {
    CaretToEnd();
    SendMessage(App.hWndEdit, EM_REPLACESEL, 0, (LPARAM)text);
}

LRESULT MYEDITWNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CHAR) {
        return CallWindowProc(App.lpfnOldEditProc, hWnd, message, wParam, lParam);
    }
    // The main window decides about typed characters; it drops them all, so
    // typing only moves the caret to the end.
    CaretToEnd();
    if (SendMessage(App.hWndMain, WM_CHAR, wParam, lParam) == 0) {
        return 0;
    }
    return CallWindowProc(App.lpfnOldEditProc, hWnd, message, wParam, lParam);
}

void PaneNotify(WORD code) {
    if (code != EN_ERRSPACE && code != EN_MAXTEXT) {
        return;
    }
    // The pane is full: empty it. This may run from inside the control's own
    // EM_REPLACESEL, which allows it.
    SendMessage(App.hWndEdit, EM_SETSEL, 1, MAKELPARAM(0, PANE_END));
    SendMessage(App.hWndEdit, EM_REPLACESEL, 0, (LPARAM) "");
}

void PaneFitToClient() {
    RECT client;
    GetClientRect(App.hWndMain, &client);
    MoveWindow(App.hWndEdit, client.left, client.top, (int16_t)(client.right - client.left),
               (int16_t)(client.bottom - client.top), 1);
}

void PaneChooseFont() {
    HDC dc = GetDC(App.hWndEdit);

    CHOOSEFONT chooseFont = {};
    chooseFont.lStructSize = CHOOSEFONT_SIZE;
    chooseFont.hwndOwner = App.hWndEdit;
    chooseFont.hDC = dc;
    chooseFont.lpLogFont = &App.PaneLogFont;
    chooseFont.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    chooseFont.rgbColors = 0;
    chooseFont.lCustData = 0;
    chooseFont.lpfnHook = nullptr;
    chooseFont.lpTemplateName = nullptr;
    chooseFont.hInstance = 0;
    chooseFont.lpszStyle = nullptr;
    chooseFont.nFontType = SCREEN_FONTTYPE;
    chooseFont.nSizeMin = 0;
    chooseFont.nSizeMax = 0;

    if (ChooseFont(&chooseFont)) {
        if (App.hPaneFont != 0) {
            DeleteObject(App.hPaneFont);
        }
        // A failed creation leaves 0: the pane then shows the system font.
        App.hPaneFont = CreateFontIndirect(&App.PaneLogFont);
        SendMessage(App.hWndEdit, WM_SETFONT, App.hPaneFont, 1);
    }
    ReleaseDC(App.hWndEdit, dc);
}
