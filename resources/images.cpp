// The program's icon, a filing folder holding a sheet, and the help cursor,
// an arrow with a question mark, drawn one character per pixel.
#include "platform/user/resource.h"
#include "resources/resources.h"

namespace {

// Draws two pictures as rows of text and registers one as an icon, the other as a cursor. Each
// picture is 32 strings of 32 characters, and its descriptor carries the row array and the row
// count. Two rows share a source line, so the picture runs left, right, then down: the sheet's top
// edge is row 3, the second string of the second line. A missing comma would join two strings and
// leave 31 rows, one of them 64 characters long. Y edges the folder's front at the right and
// bottom, while y fills it.
const char* const iconRows[] = {
    "                                ", "                                ",
    "                                ", "          ##########            ",
    "          #........#            ", "          #.dddddd.#            ",
    "  ######  #........#            ", " #yyyyyy# #.dddddd.#            ",
    " #yyyyyyy##........#########    ", " #yyyyyyyy#.ddddd..#yyyyyyy#    ",
    " #yyyyyyyy#........#yyyyyyy#    ", " #yyyyyyyy#.dddddd.#yyyyyyy#    ",
    " ###########################    ", " #yyyyyyyyyyyyyyyyyyyyyyyyY#    ",
    " #yyyyyyyyyyyyyyyyyyyyyyyyY#    ", " #yyyyyyyyyyyyyyyyyyyyyyyyY#    ",
    " #yyyyyyy##########yyyyyyyY#    ", " #yyyyyyy#........#yyyyyyyY#    ",
    " #yyyyyyy#.BBBBBB.#yyyyyyyY#    ", " #yyyyyyy#........#yyyyyyyY#    ",
    " #yyyyyyy##########yyyyyyyY#    ", " #yyyyyyyyyyyyyyyyyyyyyyyyY#    ",
    " #yyyyyyyyyyyyyyyyyyyyyyyyY#    ", " #yyyyyyyyyyyyyyyyyyyyyyyyY#    ",
    " #yyyyyyyyyyyyyyyyyyyyyyyyY#    ", " #YYYYYYYYYYYYYYYYYYYYYYYYY#    ",
    " ###########################    ", "                                ",
    "                                ", "                                ",
    "                                ", "                                ",
};

// The arrow's tip is the first character of the first row, so shifting the drawing would move the
// tip out of the picture's corner. The question mark starts at row 9 and its stem ends at row 20;
// the empty row 21 keeps the dot, rows 22 to 24, apart from it.
const char* const helpCursorRows[] = {
    "#                               ", "##                              ",
    "#.#                             ", "#..#                            ",
    "#...#                           ", "#....#                          ",
    "#.....#                         ", "#......#                        ",
    "#.......#                       ", "#........#         #####        ",
    "#.....#####       #.....#       ", "#..#..#          #..###..#      ",
    "#.# #..#         #.#   #.#      ", "##  #..#         ###   #.#      ",
    "#    #..#             #..#      ", "     #..#            #..#       ",
    "      #..#          #..#        ", "      #..#         #..#         ",
    "       ##          #.#          ", "                   #.#          ",
    "                   ###          ", "                                ",
    "                   ###          ", "                   #.#          ",
    "                   ###          ", "                                ",
    "                                ", "                                ",
    "                                ", "                                ",
    "                                ", "                                ",
};

// Only the number of rows is passed, not their width, so the width has to come from the strings
// themselves.
const RESOURCEIMAGE kovIcon = {"KOVICO", 0, 0, iconRows, sizeof iconRows / sizeof iconRows[0]};
const RESOURCEIMAGE helpCursor = {"HelpCursor", 0, 0, helpCursorRows,
                                  sizeof helpCursorRows / sizeof helpCursorRows[0]};

}  // namespace

void RegisterImageResources()
{
    // Icon and cursor go through separate calls although both descriptors have the same type.
    RegisterIconResource(&kovIcon);
    RegisterCursorResource(&helpCursor);
}
