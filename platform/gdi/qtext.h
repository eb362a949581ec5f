// Stored and host bytes as the text Qt shows: the text layer's one decoding
// (platform/kernel/text.h) into a QString. Shared by the GDI and USER
// backends; nothing of the program includes it.
#pragma once

#include <QString>

QString TextFromBytes(const char* text, int count);
QString TextFromBytes(const char* text);
