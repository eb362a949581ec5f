// The numbers of the menu commands, dialog controls and strings are the
// program's own and fixed: each identifier is pinned here to the number of
// the published menu and dialog tables, written out, so that a slip in
// resources/KOV.h fails here and not as a click on the wrong control.
#include <gtest/gtest.h>

#include "resources/KOV.h"

namespace {

struct Pinned {
    const char* name;
    long value;     // as KOV.h has it
    long expected;  // as the tables give it
};

#define PIN(name, number)           \
    {                               \
#name, (long)(name), number \
    }

const Pinned pinned[] = {
    // The menu KOVMENU.
    PIN(IDM_NEWFOLDER, 800),
    PIN(IDM_OPENFOLDER, 500),
    PIN(IDM_CLOSEFOLDER, 1000),
    PIN(IDM_PRINT, 600),
    PIN(IDM_SETTINGS, 2000),
    PIN(IDM_DELETE, 6000),
    PIN(IDM_EXIT, 700),
    PIN(IDM_ABOUT, 400),
    PIN(IDM_VIEW, 5000),
    PIN(IDM_SEARCH, 4000),
    PIN(IDM_ADD, 3000),
    PIN(IDM_EXTRACT, 900),
    PIN(IDM_HELPINDEX, 403),
    PIN(IDM_USINGHELP, 404),
    // The class name and the first caption.
    PIN(IDS_CLASSNAME, 100),
    PIN(IDS_CAPTION, 300),
    // The affirmative button and Cancel of every dialog.
    PIN(IDC_AFFIRM, 9991),
    PIN(IDC_CANCELBTN, 9992),
    // The extraction modes.
    PIN(EXTRACT_SELECTED, 0),
    PIN(EXTRACT_SELECTED_NOW, 9993),
    PIN(EXTRACT_CURRENT, 9994),
    // ABOUTBOX.
    PIN(IDC_ABOUT_NAME, 401),
    PIN(IDC_ABOUT_NEW, 401),
    PIN(IDC_ABOUT_VERSION, 406),
    PIN(IDC_ABOUT_NOTESLABEL, 111),
    // NEWBOX, OPENBOX, DELBOX.
    PIN(IDC_NEW_LABEL, 100),
    PIN(IDC_NEW_NAME, 802),
    PIN(IDC_OPEN_LABEL, 501),
    PIN(IDC_OPEN_NAME, 502),
    PIN(IDC_OPEN_DIR, 503),
    PIN(IDC_OPEN_LIST, 504),
    PIN(IDC_OPEN_FILESIN, 505),
    PIN(IDC_DEL_NUMBER, 6001),
    PIN(IDC_DEL_LABEL, 6004),
    // ADD.
    PIN(IDC_ADD_IDLABEL, 102),
    PIN(IDC_ADD_ID, 3001),
    PIN(IDC_ADD_NAMELABEL, 103),
    PIN(IDC_ADD_NAME, 3002),
    PIN(IDC_ADD_SIZELABEL, 104),
    PIN(IDC_ADD_SIZE, 3003),
    PIN(IDC_ADD_INFO, 105),
    PIN(IDC_ADD_DATELABEL, 106),
    PIN(IDC_ADD_DATE, 3004),
    PIN(IDC_ADD_TOLABEL, 107),
    PIN(IDC_ADD_TO, 3005),
    PIN(IDC_ADD_FROMLABEL, 108),
    PIN(IDC_ADD_FROM, 3006),
    PIN(IDC_ADD_SUBJLABEL, 109),
    PIN(IDC_ADD_SUBJECT, 3007),
    PIN(IDC_ADD_DELETE, 3008),
    PIN(IDC_ADD_EXTERNAL, 3009),
    // SETTINGS.
    PIN(IDC_SET_COLFRAME, 110),
    PIN(IDC_SET_COLTITLE, 107),
    PIN(IDC_SET_ID, 2001),
    PIN(IDC_SET_NAME, 2002),
    PIN(IDC_SET_SIZE, 2003),
    PIN(IDC_SET_DATE, 2004),
    PIN(IDC_SET_TO, 2005),
    PIN(IDC_SET_FROM, 2006),
    PIN(IDC_SET_SUBJECT, 2007),
    PIN(IDC_SET_DELETEADDED, 2008),
    PIN(IDC_SET_EXTFRAME, 120),
    PIN(IDC_SET_EXTTITLE, 121),
    PIN(IDC_SET_LAUNCH, 2009),
    PIN(IDC_SET_NOTMODIFIED, 2014),
    PIN(IDC_SET_VIEWFRAME, 2016),
    PIN(IDC_SET_DBLTITLE, 122),
    PIN(IDC_SET_DBLEXTRACT, 2015),
    PIN(IDC_SET_DBLVIEW, 2016),
    PIN(IDC_SET_SRCHFRAME, 117),
    PIN(IDC_SET_SRCHTITLE, 118),
    PIN(IDC_SET_SRCHINDEX, 2010),
    PIN(IDC_SET_SRCHTEXT, 2011),
    PIN(IDC_SET_MATCHCASE, 2012),
    // EXTRACT.
    PIN(IDC_EX_IDLABEL, 102),
    PIN(IDC_EX_ID, 902),
    PIN(IDC_EX_NAMELABEL, 104),
    PIN(IDC_EX_NAME, 903),
    PIN(IDC_EX_SIZELABEL, 106),
    PIN(IDC_EX_SIZE, 904),
    PIN(IDC_EX_DATELABEL, 108),
    PIN(IDC_EX_DATE, 905),
    PIN(IDC_EX_TOLABEL, 110),
    PIN(IDC_EX_TO, 906),
    PIN(IDC_EX_FROMLABEL, 112),
    PIN(IDC_EX_FROM, 907),
    PIN(IDC_EX_SUBJLABEL, 114),
    PIN(IDC_EX_SUBJECT, 908),
    PIN(IDC_EX_TARGETLABEL, 116),
    PIN(IDC_EX_TARGET, 909),
    PIN(IDC_EX_LAUNCH, 910),
    PIN(IDC_EX_NOTMODIFIED, 911),
    // MV.
    PIN(IDC_MV_VOLUME, 5002),
    PIN(IDC_MV_LABEL, 5003),
    PIN(IDC_MV_DRIVE, 5005),
    // SRCHBOX.
    PIN(IDC_SRCH_LABEL, 4002),
    PIN(IDC_SRCH_TEXT, 4003),
    PIN(IDC_SRCH_LIST, 4004),
    PIN(IDC_SRCH_FIND, 4005),
    PIN(IDC_SRCH_INDEX, 4006),
    PIN(IDC_SRCH_DOCTEXT, 4007),
    PIN(IDC_SRCH_MATCHCASE, 4008),
    PIN(IDC_SRCH_LAUNCH, 4009),
    PIN(IDC_SRCH_NOTMODIFIED, 4010),
    PIN(IDC_SRCH_VIEW, 4011),
    // VIEWBOX.
    PIN(IDC_VIEW_PREV, 4040),
    PIN(IDC_VIEW_NEXT, 4041),
    PIN(IDC_VIEW_LINE, 4042),
    PIN(IDC_VIEW_LIST, 4046),
    // PRINT and its status message.
    PIN(PrintStatusMessage, 5001),
    PIN(IDC_PRINT_PRINTER, 5002),
    PIN(IDC_PRINT_PAGE, 5003),
    PIN(IDC_PRINT_CAPTION, 5004),
};

TEST(ResourceIds, EveryIdentifierHasItsPublishedNumber)
{
    for (const Pinned& p : pinned) EXPECT_EQ(p.value, p.expected) << p.name;
}

}  // namespace
