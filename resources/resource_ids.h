// Identifiers shared by the resources and the program: commands, controls
// and strings.
#pragma once

// Commands of the menu "TAVRO".
#define IDM_SELECTFILE 100
#define IDM_SEND 101
#define IDM_RECEIVE 102
#define IDM_EXIT 103
#define IDM_CONNECT 111
#define IDM_SETTINGS 112
#define IDM_ABOUT 113
#define IDM_HELPCONTENTS 114
#define IDM_HELPSEARCH 115
#define IDM_HOWTOUSEHELP 116
#define IDM_LIBRARYINFO 117
#define IDM_CMDLINEINFO 118
#define IDC_DISPLAY 121
#define IDM_FONT 123

// Controls of the dialog "SETTINGSDLG".
#define IDC_PORTGROUP 500
#define IDC_RATEGROUP 555
#define IDC_STOPGROUP 556
#define IDC_PARITYGROUP 557
#define IDC_BAUD300 601
#define IDC_BAUD600 602
#define IDC_BAUD1200 603
#define IDC_BAUD2400 604
#define IDC_BAUD4800 605
#define IDC_BAUD9600 606
#define IDC_BAUD19200 607
#define IDC_STOP1 615
#define IDC_STOP2 616
#define IDC_EVEN 621
#define IDC_ODD 622
#define IDC_NONE 623
#define IDC_COM1 625
#define IDC_COM2 626
#define IDC_COM3 627
#define IDC_COM4 628

// The maker's notice: the About box's fourth line, also shown by Display
// Command Line Information.
#define MAKER_NOTICE "Serial line text file transfer"

// Strings.
#define IDS_COMMREADERROR 6
#define IDS_COMMWRITEERROR 12
#define IDS_COMMERRORBASE 0x8000

// The program's resources, registered as its instance at start.
namespace platform {
struct ResourceSet;
}
extern const platform::ResourceSet TavroResources;
