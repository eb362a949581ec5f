/*
 * Saves pictures of a dialog on request and replaces the text of a field by simulated typing.
 */
#include "tests/support/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win.h"

void SaveShot(const TestDialog& d, const char* name)
{
    const char* shots = std::getenv("QUORVANE_SHOTS");
    if (!shots || !*shots) return;
    std::string path = std::string(shots) + "/" + name + ".png";
    EXPECT_TRUE(d.savePng(path.c_str())) << path;
}

void TypeOver(TestDialog& d, int id, const char* text)
{
    if (text[0]) {
        d.type(id, text);
        return;
    }
    // One typed character replaces the old text, and Backspace then removes that character.
    d.type(id, "x");
    d.key(VK_BACK);
}
