// The visual-style service (uxtheme). This platform has no visual styles: the service
// answers as a system where they are off, so every caller takes its classic path.
#pragma once

#include "win/types.h"

typedef HANDLE HTHEME;

// Null with E_NOTIMPL as the last error: no theme data for any class.
KX2_EXPORT HTHEME OpenThemeData(HWND hwnd, LPCWSTR pszClassList);
// E_HANDLE: no handle can have been opened.
KX2_EXPORT HRESULT CloseThemeData(HTHEME hTheme);
KX2_EXPORT BOOL IsAppThemed();
KX2_EXPORT BOOL IsThemeActive();
// E_FAIL with the buffers emptied: no theme is in use.
KX2_EXPORT HRESULT GetCurrentThemeName(LPWSTR pszThemeFileName, int cchMaxNameChars, LPWSTR pszColorBuff,
                                       int cchMaxColorChars, LPWSTR pszSizeBuff, int cchMaxSizeChars);
// E_HANDLE: no handle can have been opened.
KX2_EXPORT HRESULT GetThemeColor(HTHEME hTheme, int iPartId, int iStateId, int iPropId, COLORREF* pColor);

// Parts and states of the theme classes, as the callers pass them to a class's drawing and
// property calls. States count from 1 (the normal look); 0 stands for a part's only look.

// "BUTTON"
#define BP_PUSHBUTTON 1
#define BP_RADIOBUTTON 2
#define BP_CHECKBOX 3
#define BP_GROUPBOX 4
// BP_PUSHBUTTON
#define PBS_NORMAL 1
#define PBS_HOT 2
#define PBS_PRESSED 3
#define PBS_DISABLED 4
#define PBS_DEFAULTED 5
// BP_RADIOBUTTON
#define RBS_UNCHECKEDNORMAL 1
#define RBS_UNCHECKEDHOT 2
#define RBS_UNCHECKEDPRESSED 3
#define RBS_UNCHECKEDDISABLED 4
#define RBS_CHECKEDNORMAL 5
#define RBS_CHECKEDHOT 6
#define RBS_CHECKEDPRESSED 7
#define RBS_CHECKEDDISABLED 8
// BP_CHECKBOX
#define CBS_UNCHECKEDNORMAL 1
#define CBS_UNCHECKEDHOT 2
#define CBS_UNCHECKEDPRESSED 3
#define CBS_UNCHECKEDDISABLED 4
#define CBS_CHECKEDNORMAL 5
#define CBS_CHECKEDHOT 6
#define CBS_CHECKEDPRESSED 7
#define CBS_CHECKEDDISABLED 8
#define CBS_MIXEDNORMAL 9
#define CBS_MIXEDHOT 10
#define CBS_MIXEDPRESSED 11
#define CBS_MIXEDDISABLED 12
// BP_GROUPBOX
#define GBS_NORMAL 1
#define GBS_DISABLED 2

// "COMBOBOX"
#define CP_DROPDOWNBUTTON 1

// "HEADER"
#define HP_HEADERITEM 1
// HP_HEADERITEM
#define HIS_NORMAL 1
#define HIS_HOT 2
#define HIS_PRESSED 3

// "PROGRESS"
#define PP_BAR 1
#define PP_BARVERT 2
#define PP_CHUNK 3
#define PP_CHUNKVERT 4

// "SCROLLBAR"
#define SBP_SIZEBOX 10

// "SPIN"
#define SPNP_UP 1
#define SPNP_DOWN 2
#define SPNP_UPHORZ 3
#define SPNP_DOWNHORZ 4

// "TAB"
#define TABP_TOPTABITEM 5
#define TABP_TOPTABITEMLEFTEDGE 6
#define TABP_TOPTABITEMRIGHTEDGE 7
#define TABP_PANE 9
#define TABP_BODY 10
// TABP_TOPTABITEM and its edges
#define TIS_NORMAL 1
#define TIS_HOT 2
#define TIS_SELECTED 3

// "TOOLBAR"
#define TP_BUTTON 1
#define TP_SPLITBUTTON 3
#define TP_SPLITBUTTONDROPDOWN 4
#define TP_SEPARATOR 5
// TP_BUTTON and the split button's parts
#define TS_NORMAL 1
#define TS_HOT 2
#define TS_PRESSED 3
#define TS_DISABLED 4
#define TS_CHECKED 5

// "TRACKBAR"
#define TKP_TRACK 1
#define TKP_TRACKVERT 2
#define TKP_THUMB 3
#define TKP_THUMBBOTTOM 4
#define TKP_THUMBTOP 5
#define TKP_THUMBVERT 6
#define TKP_THUMBLEFT 7
#define TKP_THUMBRIGHT 8
#define TKP_TICS 9
#define TKP_TICSVERT 10
// The thumb parts
#define TUS_NORMAL 1
#define TUS_HOT 2
#define TUS_PRESSED 3
#define TUS_FOCUSED 4
#define TUS_DISABLED 5

// Properties, of a part in a state or of the whole system.
// Fonts of the system.
#define TMT_CAPTIONFONT 801
#define TMT_SMALLCAPTIONFONT 802
#define TMT_MENUFONT 803
// Sizes of the system.
#define TMT_SCROLLBARWIDTH 1202
#define TMT_SCROLLBARHEIGHT 1203
#define TMT_CAPTIONBARHEIGHT 1205
#define TMT_SMCAPTIONBARHEIGHT 1207
// Colours of the system, in the order of the system colour indexes: TMT_SCROLLBAR + i is
// colour index i.
#define TMT_SCROLLBAR 1601
#define TMT_BACKGROUND 1602
#define TMT_ACTIVECAPTION 1603
#define TMT_INACTIVECAPTION 1604
#define TMT_MENU 1605
#define TMT_WINDOW 1606
#define TMT_WINDOWFRAME 1607
#define TMT_MENUTEXT 1608
#define TMT_WINDOWTEXT 1609
#define TMT_CAPTIONTEXT 1610
#define TMT_ACTIVEBORDER 1611
#define TMT_INACTIVEBORDER 1612
#define TMT_APPWORKSPACE 1613
#define TMT_HIGHLIGHT 1614
#define TMT_HIGHLIGHTTEXT 1615
#define TMT_BTNFACE 1616
#define TMT_BTNSHADOW 1617
#define TMT_GRAYTEXT 1618
#define TMT_BTNTEXT 1619
#define TMT_INACTIVECAPTIONTEXT 1620
#define TMT_BTNHIGHLIGHT 1621
#define TMT_DKSHADOW3D 1622
#define TMT_LIGHT3D 1623
#define TMT_INFOTEXT 1624
#define TMT_INFOBK 1625
#define TMT_BUTTONALTERNATEFACE 1626
#define TMT_HOTTRACKING 1627
#define TMT_GRADIENTACTIVECAPTION 1628
#define TMT_GRADIENTINACTIVECAPTION 1629
#define TMT_MENUHILIGHT 1630
#define TMT_MENUBAR 1631
// Of a part in a state.
#define TMT_COLOR 204
#define TMT_TRANSPARENT 2201
#define TMT_BORDERONLY 2203
#define TMT_GLYPHTRANSPARENT 2206
#define TMT_MIRRORIMAGE 2209
#define TMT_UNIFORMSIZING 2210
#define TMT_IMAGECOUNT 2401
#define TMT_BORDERSIZE 2403
#define TMT_PROGRESSCHUNKSIZE 2411
#define TMT_PROGRESSSPACESIZE 2412
#define TMT_TRUESIZESTRETCHMARK 2419
#define TMT_IMAGEFILE 3001
#define TMT_IMAGEFILE1 3002
#define TMT_IMAGEFILE2 3003
#define TMT_IMAGEFILE3 3004
#define TMT_IMAGEFILE4 3005
#define TMT_IMAGEFILE5 3006
#define TMT_GLYPHIMAGEFILE 3008
#define TMT_TEXTSHADOWOFFSET 3402
#define TMT_SIZINGMARGINS 3601
#define TMT_CONTENTMARGINS 3602
#define TMT_CAPTIONMARGINS 3603
#define TMT_BORDERCOLOR 3801
#define TMT_FILLCOLOR 3802
#define TMT_TEXTCOLOR 3803
#define TMT_TRANSPARENTCOLOR 3809
#define TMT_TEXTSHADOWCOLOR 3818
#define TMT_BGTYPE 4001
// The values of TMT_BGTYPE.
#define BT_IMAGEFILE 0
#define BT_BORDERFILL 1
#define BT_NONE 2
#define TMT_SIZINGTYPE 4004
#define TMT_CONTENTALIGNMENT 4006
#define TMT_VALIGN 4007
#define TMT_TEXTSHADOWTYPE 4010
#define TMT_IMAGELAYOUT 4011
#define TMT_GLYPHTYPE 4012
#define TMT_IMAGESELECTTYPE 4013
