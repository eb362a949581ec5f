// One helper per kind of message box, each with its text as the program
// shows it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/user/user.h"
#include "state/state.h"

namespace {

// Each of the few boxes one locked step can come to, at most; should more
// come, the first ones, which say what went wrong first, are the ones told.
#define HELD_BOXES_ROOM 8

struct HeldBox {
    HWND owner;
    UINT style;
    char text[MESSAGE_TEXT_ROOM + 160];
};

// Holds nest as deep as a lock held for a batch, a step under it and a box
// helper of that step.
#define HELD_DEPTH_ROOM 8

struct HeldMessages {
    int depth;
    int count;
    int since[HELD_DEPTH_ROOM];  // the count when each hold began
    HeldBox boxes[HELD_BOXES_ROOM];
};
HeldMessages held;
FailureTeller failureTeller = nullptr;

}  // namespace

StoreError lastStoreError;

void HoldMessages()
{
    if (held.depth < HELD_DEPTH_ROOM) held.since[held.depth] = held.count;
    held.depth++;
}

// A box told may run the message loop, and a command run from there may hold
// and tell again: each box leaves the list before it is shown.
void TellHeldMessages()
{
    if (held.depth > 0) held.depth--;
    while (held.depth == 0 && held.count > 0) {
        HeldBox box = held.boxes[0];
        held.count--;
        std::memmove(&held.boxes[0], &held.boxes[1], sizeof(HeldBox) * (size_t)held.count);
        MessageBox(box.owner, box.text, nullptr, box.style);
    }
}

bool HeldMessagesFull()
{
    return held.count >= HELD_BOXES_ROOM;
}

void DropHeldMessages()
{
    if (held.depth == 0) {
        held.count = 0;
        return;
    }
    held.depth--;
    if (held.depth < HELD_DEPTH_ROOM) held.count = held.since[held.depth];
}

void ResetHeldMessages()
{
    held.depth = 0;
    held.count = 0;
}

int ShowMessage(HWND owner, const char* text, UINT style)
{
    if (held.depth == 0) return MessageBox(owner, text, nullptr, style);
    if (held.count < HELD_BOXES_ROOM) {
        HeldBox* box = &held.boxes[held.count++];
        box->owner = owner;
        box->style = style;
        std::snprintf(box->text, sizeof box->text, "%s", text);
    }
    return IDOK;
}

void ShowQuestionBox(HWND owner, const char* text)
{
    ShowMessage(owner, text, MB_ICONQUESTION);
}

void NoteStoreError(int step, int hostErrno, const char* file, const char* text)
{
    lastStoreError.step = step;
    lastStoreError.hostErrno = hostErrno;
    std::snprintf(lastStoreError.file, sizeof lastStoreError.file, "%s", file);
    std::snprintf(lastStoreError.text, sizeof lastStoreError.text, "%s", text);
}

void ClearStoreError()
{
    NoteStoreError(STEP_NONE, 0, "", "");
}

void SetFailureTeller(FailureTeller teller)
{
    failureTeller = teller;
}

const char* StoreErrorReason(const StoreError* error)
{
    return error->hostErrno ? std::strerror(error->hostErrno) : error->text;
}

namespace {

// The failure noted, then told: to the teller, or in "Crash %s -  %d." with
// the system's reason under it when `reasonShown`.
void TellFailure(int spot, int step, int error, const char* file, bool reasonShown)
{
    NoteStoreError(step, error, file, programState.messageText);
    if (failureTeller) {
        failureTeller(&lastStoreError);
        return;
    }
    char text[MESSAGE_TEXT_ROOM + 160];
    int length = std::snprintf(text, sizeof text, "Crash %s -  %d.", programState.messageText, spot);
    if (reasonShown && length > 0 && (size_t)length < sizeof text)
        std::snprintf(text + length, sizeof text - (size_t)length, "\n%s", std::strerror(error));
    ShowQuestionBox(GetFocus(), text);
}

}  // namespace

void ShowFailure(int spot, int step, int error, const char* file)
{
    TellFailure(spot, step, error, file, true);
}

void FailureBox(int n)
{
    TellFailure(n, STEP_INTERNAL, 0, "", false);
}

void FailureBoxOf(int n, int step, int error, const char* file)
{
    TellFailure(n, step, error, file, false);
}

void ShowRefusal(HWND owner, const char* text)
{
    NoteStoreError(STEP_REFUSED, 0, "", text);
    ShowQuestionBox(owner, text);
}

void ShowDiskError(int step, int error, const char* file)
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "?Disk Error");
    FailureBoxOf(step, step, error, file);
}

void ShowCreateFailure(HWND owner, DosCreateResult result, const char* name)
{
    const int reason = errno;
    char* text = programState.messageText;
    const size_t room = sizeof programState.messageText;
    if (result == DOS_CREATE_EXISTS) {
        std::snprintf(text, room, "?Open Failed, File already exits - %s", name);
    } else if (result == DOS_CREATE_TOO_MANY) {
        std::snprintf(text, room, "?Open Failed, Too Many open files");
    } else {
        std::snprintf(text, room, "?Open Failed for file - %s", name);
    }
    NoteStoreError(STEP_CREATE_NEW, reason, name, text);
    if (failureTeller) {
        failureTeller(&lastStoreError);
        return;
    }
    // Under the program's text, the system's reason.
    size_t used = std::strlen(text);
    std::snprintf(text + used, room - used, "\n%s", std::strerror(reason));
    ShowQuestionBox(owner, text);
}
