// The program's resources as data: menu "TAVRO", dialogs "SETTINGSDLG" and
// "ABOUTBOX", icon "TAVROICON" and the string table.
#include "platform/api/resource_api.h"
#include "resources/resource_ids.h"

using platform::DialogItemTemplate;
using platform::DialogTemplate;
using platform::IconTemplate;
using platform::MenuItemTemplate;
using platform::MenuTemplate;
using platform::ResourceSet;
using platform::StringEntry;

namespace {

// The list is flat: a row with MF_POPUP opens a popup, the rows after it are its items, and the
// row with MF_END closes it. Help carries MF_END as well because it is the last popup of the bar,
// so a popup added after it must take that flag over. Send and Receive start greyed. A separator
// has no text and the id 0.
const MenuItemTemplate kTavroMenu[] = {
    {"&File", 0, MF_POPUP},
    {"Select a File &Name...", IDM_SELECTFILE, 0},
    {"&Send", IDM_SEND, MF_GRAYED},
    {"&Receive", IDM_RECEIVE, MF_GRAYED},
    {nullptr, 0, MF_SEPARATOR},
    {"E&xit", IDM_EXIT, MF_END},
    {"&Options", 0, MF_POPUP},
    {"&Connect", IDM_CONNECT, 0},
    {"&Font...", IDM_FONT, 0},
    {"&Settings...", IDM_SETTINGS, MF_END},
    {"&Help", 0, MF_POPUP | MF_END},
    {"&Contents", IDM_HELPCONTENTS, 0},
    {"&Search for Help on...", IDM_HELPSEARCH, 0},
    {nullptr, 0, MF_SEPARATOR},
    {"&How to use Help", IDM_HOWTOUSEHELP, 0},
    {"Applications &Library Information", IDM_LIBRARYINFO, 0},
    {nullptr, 0, MF_SEPARATOR},
    {"Display &Command Line Information", IDM_CMDLINEINFO, 0},
    {nullptr, 0, MF_SEPARATOR},
    {"&About Dorvik...", IDM_ABOUT, MF_END},
};

// No row count goes with the menu rows, so only their MF_END flags mark where they end.
const MenuTemplate kMenus[] = {
    {"TAVRO", kTavroMenu},
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The control styles the dialogs use: a group's frame, the first radio
// button of a group (the one Tab reaches) and the others, push buttons.
constexpr DWORD kGroupBox = kChild | WS_GROUP | BS_GROUPBOX;
// WS_GROUP starts a group that runs up to the next control with WS_GROUP, and checking an
// automatic radio button clears the others of its group. The kRadio rows must therefore follow
// their first button directly in the table.
constexpr DWORD kFirstRadio = kChild | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// WS_GROUP here also ends a radio group standing before the button, as Connect does after Com4.
constexpr DWORD kPushButton = kChild | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefaultButton = kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON;

// Each row gives class, text, id, x, y, width, height and style, in dialog units; the row order is
// also the Tab order. Radio buttons stand 9 units apart: 19200 at y 69 ends at 78, and the rate
// box ends at 3 + 87 = 90, so one more rate would fit at 78. Connect shares its id with the menu
// command. In the parity group None starts the group but Odd holds the tab stop, so both spell out
// their styles.
const DialogItemTemplate kSettingsItems[] = {
    {"BUTTON", "Port", IDC_PORTGROUP, 6, 3, 36, 51, kGroupBox},
    {"BUTTON", "Com&1", IDC_COM1, 9, 15, 32, 9, kFirstRadio},
    {"BUTTON", "Com&2", IDC_COM2, 9, 24, 32, 9, kRadio},
    {"BUTTON", "Com&3", IDC_COM3, 9, 33, 32, 9, kRadio},
    {"BUTTON", "Com&4", IDC_COM4, 9, 42, 32, 9, kRadio},
    {"BUTTON", "Connec&t", IDM_CONNECT, 93, 6, 33, 12, kPushButton},
    {"BUTTON", "&Ok", IDOK, 93, 21, 33, 12, kDefaultButton},
    {"BUTTON", "&Cancel", IDCANCEL, 93, 36, 33, 12, kPushButton},
    {"BUTTON", "&Baud rate", IDC_RATEGROUP, 48, 3, 39, 87, kGroupBox},
    {"BUTTON", "300", IDC_BAUD300, 51, 15, 30, 9, kFirstRadio},
    {"BUTTON", "600", IDC_BAUD600, 51, 24, 30, 9, kRadio},
    {"BUTTON", "1200", IDC_BAUD1200, 51, 33, 30, 9, kRadio},
    {"BUTTON", "2400", IDC_BAUD2400, 51, 42, 30, 9, kRadio},
    {"BUTTON", "4800", IDC_BAUD4800, 51, 51, 30, 9, kRadio},
    {"BUTTON", "9600", IDC_BAUD9600, 51, 60, 30, 9, kRadio},
    {"BUTTON", "19200", IDC_BAUD19200, 51, 69, 30, 9, kRadio},
    {"BUTTON", "&Stop", IDC_STOPGROUP, 6, 57, 36, 33, kGroupBox},
    {"BUTTON", "1 Bit", IDC_STOP1, 9, 69, 28, 9, kFirstRadio},
    {"BUTTON", "2 Bits", IDC_STOP2, 9, 78, 28, 9, kRadio},
    {"BUTTON", "&Parity", IDC_PARITYGROUP, 93, 48, 33, 42, kGroupBox},
    {"BUTTON", "None", IDC_NONE, 96, 60, 27, 9, kChild | WS_GROUP | BS_AUTORADIOBUTTON},
    {"BUTTON", "Odd", IDC_ODD, 96, 69, 24, 9, kChild | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {"BUTTON", "Even", IDC_EVEN, 96, 78, 27, 9, kRadio},
};

// For an SS_ICON control the text is the name of an icon, so it must match the name in kIcons. The
// controls with id -1 are not meant to be addressed singly.
const DialogItemTemplate kAboutItems[] = {
    {"STATIC", "TAVROICON", -1, 12, 14, 16, 16, kChild | SS_ICON},
    {"STATIC", "Orvane Dorvik", -1, 38, 9, 132, 9, kChild | WS_GROUP | SS_CENTER},
    {"STATIC", "Version 4.40 - May  10, 1999", -1, 38, 19, 132, 9, kChild | WS_GROUP | SS_CENTER},
    {"STATIC", MAKER_NOTICE, -1, 38, 29, 132, 9, kChild | WS_GROUP | SS_CENTER},
    {"BUTTON", "&Ok", IDOK, 90, 45, 33, 12, kDefaultButton},
};

const DialogTemplate kDialogs[] = {
    {"SETTINGSDLG", WS_CAPTION | WS_SYSMENU, 12, 21, 132, 96, "Communications Settings",
     kSettingsItems, sizeof kSettingsItems / sizeof kSettingsItems[0]},
    {"ABOUTBOX", DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, 26, 46, 179, 64, "About Orvane Dorvik",
     kAboutItems, sizeof kAboutItems / sizeof kAboutItems[0]},
};

// An error's id is IDS_COMMERRORBASE with its CE_ bit set: CE_FRAME, 0x0008, gives 0x8008. The
// parts are joined by OR, not added, because CE_MODE is itself 0x8000: its id equals the base and
// still fits in 16 bits. Each CE_ row stands for a single bit, so a value with several error bits
// set has no row of its own.
const StringEntry kStrings[] = {
    {IDS_COMMREADERROR, "Comm Read Error.\r\n"},    {IDS_COMMWRITEERROR, "Comm Write Error"},
    {IDS_COMMERRORBASE | CE_RXOVER, "CE_RXOVER"},   {IDS_COMMERRORBASE | CE_OVERRUN, "CE_OVERRUN"},
    {IDS_COMMERRORBASE | CE_RXPARITY, "CE_PARITY"}, {IDS_COMMERRORBASE | CE_FRAME, "CE_FRAME"},
    {IDS_COMMERRORBASE | CE_BREAK, "CE_BREAK"},     {IDS_COMMERRORBASE | CE_CTSTO, "CE_CTSTO"},
    {IDS_COMMERRORBASE | CE_DSRTO, "CE_DSRTO"},     {IDS_COMMERRORBASE | CE_RLSDTO, "CE_RLSDTO"},
    {IDS_COMMERRORBASE | CE_TXFULL, "CE_TXFULL"},   {IDS_COMMERRORBASE | CE_PTO, "CE_PTO"},
    {IDS_COMMERRORBASE | CE_IOE, "CE_IOE"},         {IDS_COMMERRORBASE | CE_DNS, "CE_DNS"},
    {IDS_COMMERRORBASE | CE_OOP, "CE_OOP"},         {IDS_COMMERRORBASE | CE_MODE, "CE_MODE"},
};

// A 16-colour 32 x 32 picture drawn as text for front-ends, in the 4 x 2
// character cells it covers: a serial plug.
const LPCSTR kIconRows[] = {
    "|::|",
    "\\__/",
};

const IconTemplate kIcons[] = {
    {"TAVROICON", kIconRows, sizeof kIconRows / sizeof kIconRows[0]},
};

}  // namespace

// The tables above are local to their namespace and reach the program only through this set. Each
// count comes from its array's size, so a new row needs no other change.
extern const ResourceSet TavroResources = {
    kMenus,   sizeof kMenus / sizeof kMenus[0],     kDialogs, sizeof kDialogs / sizeof kDialogs[0],
    kStrings, sizeof kStrings / sizeof kStrings[0], kIcons,   sizeof kIcons / sizeof kIcons[0],
};
