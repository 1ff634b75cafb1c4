// Types, records and constants of the platform interface the program is
// written against: a 16-bit window system, serial driver and file functions.
// The values are the ones the program passes and tests; the records hold the
// fields the program fills or reads.
//
// Widths: handles, WPARAM and UINT are 16-bit, LONG and LRESULT 32-bit.
// LPARAM carries 32-bit values formed with MAKELPARAM and read with
// LOWORD/HIWORD, and on this platform also a pointer (the text of
// EM_REPLACESEL, a window procedure), so it is pointer-sized.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Fixes the integer widths, handle types, packing macros, records and constants that the window,
// serial, file and settings interfaces share. Messages travel as a number with wParam and lParam,
// either queued in an MSG or passed straight to a WNDPROC. Values of several small sets overlap,
// so a number has meaning only together with the field, window class or call it belongs to.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Only 16 bits wide, so a wider flag word must be compared with 0 before it is stored: 0x10000
// would be cut to 0 and read as false.
typedef int16_t BOOL;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef intptr_t LONG_PTR;
typedef uint16_t WPARAM;
typedef intptr_t LPARAM;
typedef int32_t LRESULT;

// The handle types below, apart from the signed HFILE, are plain aliases of one integer type. The
// compiler accepts an HMENU where an HWND is expected, and functions cannot be overloaded on them.
typedef uint16_t HANDLE;
typedef uint16_t HWND;
typedef uint16_t HMENU;
typedef uint16_t HINSTANCE;
typedef uint16_t HICON;
typedef uint16_t HCURSOR;
typedef uint16_t HBRUSH;
typedef uint16_t HFONT;
typedef uint16_t HDC;
typedef uint16_t HGDIOBJ;
typedef int16_t HFILE;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef uint32_t COLORREF;

#define HFILE_ERROR ((HFILE)-1)

#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
// The result is unsigned, so a signed coordinate needs a cast to int16_t after unpacking: -5 is
// packed as 0xFFFB and would otherwise read as 65531. The same holds for LOWORD.
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
// The inner WORD casts stop a negative low half from spreading its sign into the high half: lo =
// -1, hi = 2 gives 0x0002FFFF. Widening hi to DWORD before the shift keeps its top bit out of a
// signed shift.
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
// Passing through DWORD fills the upper bits of a 64-bit LPARAM with zeros. Without it, a high
// half of 0x8000 or more would sign-extend.
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Carries no parameter list, so a procedure held in this type must be cast back to its real type
// before it is called.
typedef void (*FARPROC)();

struct POINT {
    int16_t x;
    int16_t y;
};

// ParseRect fills such a record with x, y, width and height, so check which meaning applies before
// computing right - left.
struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int16_t cbClsExtra;
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// ---- Messages --------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ENDSESSION 0x0016
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_VSCROLL 0x0115
// WM_VSCROLL wParam
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define WM_HSCROLL 0x0114
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
// Posted to the top-level windows when the front-end can no longer write
// the pane's text where it goes (the console's standard output is full and
// its reader has taken nothing for a while): a transfer in progress, whose
// log is being lost, cannot go on as asked.
#define WM_OUTPUTSTALLED 0x0390
#define WM_USER 0x0400

// WM_SYSCOMMAND: wParam, the system menu's commands
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// Virtual keys (wParam of WM_KEYDOWN)
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79

// Mouse messages: wParam bits, lParam MAKELPARAM(x, y) in client pixels
#define MK_LBUTTON 0x0001
#define MK_SHIFT 0x0004

// PeekMessage
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// ---- Window styles and creation ---------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

#define CW_USEDEFAULT ((int16_t)0x8000)

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_BYTEALIGNWINDOW 0x2000

#define GWL_WNDPROC (-4)

#define COLOR_WINDOW 5

#define IDC_ARROW ((LPCSTR)(intptr_t)32512)

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010

// WM_SIZE wParam
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// ---- Menus -----------------------------------------------------------------
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_BYCOMMAND 0x0000
#define MF_POPUP 0x0010
#define MF_SEPARATOR 0x0800
#define MF_END 0x0080

// ---- Edit control ------------------------------------------------------------
#define ES_LEFT 0x0000
#define ES_MULTILINE 0x0004
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_READONLY 0x0800

#define EM_GETSEL 0x0400
#define EM_SETSEL 0x0401
#define EM_GETLINECOUNT 0x040A
#define EM_LIMITTEXT 0x0415
#define EM_REPLACESEL 0x0412

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501

// ---- List boxes and drop-down lists -------------------------------------------
#define LBS_NOTIFY 0x0001
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0401
#define LB_RESETCONTENT 0x0405
#define LB_SETCURSEL 0x0407
#define LB_GETCURSEL 0x0409
#define LB_GETTEXT 0x040A
#define LB_GETTEXTLEN 0x040B
#define LB_GETCOUNT 0x040C
#define LB_GETTOPINDEX 0x040F
#define LB_SETTOPINDEX 0x0418
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

#define CBS_DROPDOWNLIST 0x0003
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0403
#define CB_GETCOUNT 0x0406
#define CB_GETCURSEL 0x0407
#define CB_GETLBTEXT 0x0408
#define CB_RESETCONTENT 0x040B
#define CB_SETCURSEL 0x040E
#define CB_SHOWDROPDOWN 0x040F
#define CB_GETDROPPEDSTATE 0x0417
#define CBN_SELCHANGE 1
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8

// ---- Buttons and dialogs -----------------------------------------------------
#define BM_GETCHECK 0x0400
#define BM_SETCHECK 0x0401
#define BN_CLICKED 0
#define BS_PUSHBUTTON 0x00
#define BS_DEFPUSHBUTTON 0x01
#define BS_GROUPBOX 0x07
#define BS_AUTORADIOBUTTON 0x09
#define SS_LEFT 0x00
#define SS_CENTER 0x01
#define SS_ICON 0x03
#define SS_NOPREFIX 0x80
#define DS_MODALFRAME 0x80
// Compare a DialogBox result with IDOK rather than with zero, since both IDCANCEL and the failure
// value -1 are nonzero.
#define IDOK 1
#define IDCANCEL 2
#define IDRETRY 4

// MessageBox
#define MB_OK 0x0000
#define MB_RETRYCANCEL 0x0005
// The icon is a number in the second hex digit, not a set of bits: 0x30 contains both 0x10 and
// 0x20. MB_RETRYCANCEL | MB_ICONEXCLAMATION is 0x35, where mask 0x0F gives the buttons and 0xF0
// the icon.
#define MB_ICONHAND 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040

// WinHelp
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_PARTIALKEY 0x0105

// ---- Fonts -------------------------------------------------------------------
#define LF_FACESIZE 32

struct LOGFONT {
    int16_t lfHeight;
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // Holds 31 characters and the closing NUL.
    char lfFaceName[LF_FACESIZE];
};

// What a program stores in lStructSize: the records' sizes on the 16-bit
// platform (the records here hold wider pointers). A dialog given another
// size fails.
#define CHOOSEFONT_SIZE 46
#define OPENFILENAME_SIZE 72

#define CF_SCREENFONTS 0x0001
#define CF_INITTOLOGFONTSTRUCT 0x0040
#define SCREEN_FONTTYPE 0x2000

struct CHOOSEFONT {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONT* lpLogFont;
    int16_t iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    FARPROC lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    UINT nFontType;
    int16_t nSizeMin;
    int16_t nSizeMax;
};

// ---- Common file dialogs -------------------------------------------------------
#define OFN_READONLY 0x0001
#define OFN_OVERWRITEPROMPT 0x0002
#define OFN_HIDEREADONLY 0x0004
#define OFN_FILEMUSTEXIST 0x1000

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of label and pattern, each ended by a NUL, with an extra NUL closing the list.
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    UINT nFileOffset;
    UINT nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    FARPROC lpfnHook;
    LPCSTR lpTemplateName;
};

// ---- Files -----------------------------------------------------------------------
// The room for the longest path the system takes (PATH_MAX, its NUL
// included) and for the longest name of one directory entry with its NUL.
#define FILE_PATH_SIZE PATH_MAX
#define FILE_NAME_SIZE (NAME_MAX + 1)
#define OFS_MAXPATHNAME FILE_PATH_SIZE

struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
};

// Zero, so it has no bit to test: read-only means that neither OF_WRITE nor OF_READWRITE is set.
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_DELETE 0x0200
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000

// ---- Serial driver ----------------------------------------------------------------
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

// These are codes, not counts: one stop bit is 0, and the value 1 means one and a half.
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

// OpenComm failures
#define IE_BADID (-1)
#define IE_OPEN (-2)
#define IE_NOPEN (-3)
#define IE_MEMORY (-4)
#define IE_DEFAULT (-5)
#define IE_HARDWARE (-10)
#define IE_BYTESIZE (-11)
#define IE_BAUDRATE (-12)

// GetCommError bits
#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_CTSTO 0x0020
#define CE_DSRTO 0x0040
#define CE_RLSDTO 0x0080
#define CE_TXFULL 0x0100
#define CE_PTO 0x0200
#define CE_IOE 0x0400
#define CE_DNS 0x0800
#define CE_OOP 0x1000
// The top bit of the 16-bit result, which makes GetCommError's int16_t negative. Test for != 0 or
// for single bits, since > 0 would miss it.
#define CE_MODE 0x8000

struct COMSTAT {
    BYTE status;
    UINT cbInQue;
    UINT cbOutQue;
};

// The port parameter record. BaudRate is the rate in bits per second, 32
// bits wide so that every rate a Linux port driver takes fits (a 16-bit
// field would end at 65535).
struct DCB {
    BYTE Id;
    DWORD BaudRate;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    UINT RlsTimeout;
    UINT CtsTimeout;
    UINT DsrTimeout;
    // The flags fill exactly 16 bits. A one-bit field keeps just the lowest bit of what is
    // assigned, so a masked value such as 8 would be stored as 0; reduce it to 0 or 1 first.
    UINT fBinary : 1;
    // Inverted sense, like fDtrDisable: a zeroed record leaves both lines enabled.
    UINT fRtsDisable : 1;
    UINT fParity : 1;
    UINT fOutxCtsFlow : 1;
    UINT fOutxDsrFlow : 1;
    UINT fDummy : 2;
    UINT fDtrDisable : 1;
    UINT fOutX : 1;
    UINT fInX : 1;
    UINT fPeChar : 1;
    UINT fNull : 1;
    UINT fChEvt : 1;
    UINT fDtrflow : 1;
    UINT fRtsflow : 1;
    UINT fDummy2 : 1;
    char XonChar;
    char XoffChar;
    UINT XonLim;
    UINT XoffLim;
    char PeChar;
    char EofChar;
    char EvtChar;
    UINT TxDelay;
};
