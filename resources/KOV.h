// Identifiers of the program's resources: menu commands, dialog controls,
// strings. The numbers are the program's own and stand as they are.
#pragma once

// Every dialog: the affirmative button and Cancel
#define IDC_AFFIRM 9991
#define IDC_CANCELBTN 9992

// Menu commands (KOVMENU)
#define IDM_NEWFOLDER 800
#define IDM_OPENFOLDER 500
#define IDM_CLOSEFOLDER 1000
#define IDM_PRINT 600
#define IDM_SETTINGS 2000
#define IDM_DELETE 6000
#define IDM_EXIT 700
#define IDM_ABOUT 400
#define IDM_VIEW 5000
#define IDM_SEARCH 4000
#define IDM_FINDWORDS 4100
#define IDM_ADD 3000
#define IDM_EXTRACT 900
#define IDM_HELPINDEX 403
#define IDM_USINGHELP 404

// String resources
#define IDS_CLASSNAME 100
#define IDS_CAPTION 300

// Extract and search modes handed to the extractor
#define EXTRACT_SELECTED 0
#define EXTRACT_SELECTED_NOW 9993
#define EXTRACT_CURRENT 9994

// The private message that asks the main window for the main help file
#define HelpRequestMessage (0x0400 + 1)
// Posted by the watch on the open folder when another program changed it
#define FolderChangedMessage (0x0400 + 2)
// The timer that gathers a burst of such changes into one reading
#define IDT_FOLDERCHANGED 1
// Find Words: the query is run a moment after the last key; the index is
// brought up to date once the window shows, and again a moment after the
// folder changed (FindFolderChangedMessage, posted by the window's watch)
#define IDT_FINDQUERY 2
#define IDT_FINDINDEX 3
#define FindFolderChangedMessage (0x0400 + 3)

// ABOUTBOX
#define IDC_ABOUT_NAME 401  // the centred program name; the New button shares it
#define IDC_ABOUT_NEW 401
#define IDC_ABOUT_VERSION 406
#define IDC_ABOUT_NOTESLABEL 111

// NEWBOX
#define IDC_NEW_LABEL 100
#define IDC_NEW_NAME 802

// OPENBOX
#define IDC_OPEN_LABEL 501
#define IDC_OPEN_NAME 502
#define IDC_OPEN_DIR 503
#define IDC_OPEN_LIST 504
#define IDC_OPEN_FILESIN 505

// DELBOX
#define IDC_DEL_NUMBER 6001
#define IDC_DEL_LABEL 6004

// ADD
#define IDC_ADD_IDLABEL 102
#define IDC_ADD_ID 3001
#define IDC_ADD_NAMELABEL 103
#define IDC_ADD_NAME 3002
#define IDC_ADD_SIZELABEL 104
#define IDC_ADD_SIZE 3003
#define IDC_ADD_INFO 105
#define IDC_ADD_DATELABEL 106
#define IDC_ADD_DATE 3004
#define IDC_ADD_TOLABEL 107
#define IDC_ADD_TO 3005
#define IDC_ADD_FROMLABEL 108
#define IDC_ADD_FROM 3006
#define IDC_ADD_SUBJLABEL 109
#define IDC_ADD_SUBJECT 3007
#define IDC_ADD_DELETE 3008
#define IDC_ADD_EXTERNAL 3009

// SETTINGS
#define IDC_SET_COLFRAME 110
#define IDC_SET_COLTITLE 107
#define IDC_SET_ID 2001
#define IDC_SET_NAME 2002
#define IDC_SET_SIZE 2003
#define IDC_SET_DATE 2004
#define IDC_SET_TO 2005
#define IDC_SET_FROM 2006
#define IDC_SET_SUBJECT 2007
#define IDC_SET_DELETEADDED 2008
#define IDC_SET_EXTFRAME 120
#define IDC_SET_EXTTITLE 121
#define IDC_SET_LAUNCH 2009
#define IDC_SET_NOTMODIFIED 2014
#define IDC_SET_VIEWFRAME 2016
#define IDC_SET_DBLTITLE 122
#define IDC_SET_DBLEXTRACT 2015
#define IDC_SET_DBLVIEW 2016
#define IDC_SET_SRCHFRAME 117
#define IDC_SET_SRCHTITLE 118
#define IDC_SET_SRCHINDEX 2010
#define IDC_SET_SRCHTEXT 2011
#define IDC_SET_MATCHCASE 2012

// ABOUTBOX: the icon, which sends nothing and is never addressed
#define IDC_ABOUT_ICON (-1)

// EXTRACT
#define IDC_EX_IDLABEL 102
#define IDC_EX_ID 902
#define IDC_EX_NAMELABEL 104
#define IDC_EX_NAME 903
#define IDC_EX_SIZELABEL 106
#define IDC_EX_SIZE 904
#define IDC_EX_DATELABEL 108
#define IDC_EX_DATE 905
#define IDC_EX_TOLABEL 110
#define IDC_EX_TO 906
#define IDC_EX_FROMLABEL 112
#define IDC_EX_FROM 907
#define IDC_EX_SUBJLABEL 114
#define IDC_EX_SUBJECT 908
#define IDC_EX_TARGETLABEL 116
#define IDC_EX_TARGET 909
#define IDC_EX_LAUNCH 910
#define IDC_EX_NOTMODIFIED 911

// MV
#define IDC_MV_VOLUME 5002
#define IDC_MV_LABEL 5003
#define IDC_MV_DRIVE 5005

// SRCHBOX
#define IDC_SRCH_LABEL 4002
#define IDC_SRCH_TEXT 4003
#define IDC_SRCH_LIST 4004
#define IDC_SRCH_FIND 4005
#define IDC_SRCH_INDEX 4006
#define IDC_SRCH_DOCTEXT 4007
#define IDC_SRCH_MATCHCASE 4008
#define IDC_SRCH_LAUNCH 4009
#define IDC_SRCH_NOTMODIFIED 4010
#define IDC_SRCH_VIEW 4011

// VIEWBOX
#define IDC_VIEW_PREV 4040
#define IDC_VIEW_NEXT 4041
#define IDC_VIEW_LINE 4042
#define IDC_VIEW_LIST 4046
// The page view beside the text: the Page/Text toggle, zooming, the page's
// number and the window the page is drawn in.
#define IDC_VIEW_PAGEMODE 4047
#define IDC_VIEW_ZOOMIN 4048
#define IDC_VIEW_ZOOMOUT 4049
#define IDC_VIEW_PAGENUM 4050
#define IDC_VIEW_PAGE 4051

// FINDBOX
#define IDC_FIND_LABEL 4101
#define IDC_FIND_TEXT 4102
#define IDC_FIND_LISTLABEL 4103
#define IDC_FIND_LIST 4104
#define IDC_FIND_COUNT 4105

// PRINT, and the private message through which the print operation sets its
// texts: wParam names the control, or the caption
#define PrintStatusMessage 5001
#define IDC_PRINT_PRINTER 5002
#define IDC_PRINT_PAGE 5003
#define IDC_PRINT_CAPTION 5004
