// Texts as the program keeps them: bytes. Stored fields, stored documents and
// host names are shown by one rule, everywhere: a valid UTF-8 sequence is that
// character, every other byte the Windows-1252 character of that byte (the
// five codes Windows-1252 leaves undefined, 0x81 0x8D 0x8F 0x90 0x9D, show as
// U+FFFD). A "character" below is one such unit: a whole UTF-8 sequence or
// one other byte. Qt-free, so that kov and the Qt backend share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define TEXT_REPLACEMENT 0xFFFD

// The bytes of the character at `text` (at most `left` bytes, left > 0): the
// length of the valid UTF-8 sequence there, else 1.
size_t TextCharLength(const char* text, size_t left);
// The code point of the character at `text`; its length in `*length`.
uint32_t TextCharAt(const char* text, size_t left, size_t* length);
// The character of a byte that is no part of a valid UTF-8 sequence.
uint32_t TextWindows1252Char(unsigned char byte);
// The Windows-1252 byte of a code point, -1 when it has none.
int TextWindows1252Byte(uint32_t code);

// Appends the UTF-8 form of the bytes by the rule above.
void TextToUtf8(const char* text, size_t length, std::string* out);
std::string TextToUtf8(const char* text, size_t length);
std::string TextToUtf8(const char* text);
void TextAppendUtf8(uint32_t code, std::string* out);
// Writes the UTF-8 form of a code point (1 to 4 bytes) at `out`; answers its length.
size_t TextPutUtf8(uint32_t code, char* out);

// True when every byte is part of a valid UTF-8 sequence.
bool TextIsUtf8(const char* text, size_t length);
// The number of characters in the bytes.
size_t TextCharCount(const char* text, size_t length);
// The byte offset of character `chars` (the length when there are fewer).
size_t TextCharOffset(const char* text, size_t length, size_t chars);
// The bytes of the longest start of the text that holds at most `chars`
// characters and at most `bytes` bytes, never ending inside a character.
size_t TextCutLength(const char* text, size_t length, size_t chars, size_t bytes);

// True when the bytes are the start of a UTF-8 sequence that more bytes
// could still complete (a text read in pieces waits for them).
bool TextIncomplete(const char* text, size_t left);

// ---- Unicode properties (ICU) ---------------------------------------------
// A character the viewer and the text search keep: a letter, mark, digit,
// punctuation, symbol or space of any script; not a control, format,
// private-use, surrogate or unassigned code, nor a line or paragraph
// separator.
bool TextIsPrintable(uint32_t code);
// Unicode simple case folding (one character to one character).
uint32_t TextFoldCase(uint32_t code);
// A letter of any script (Unicode's alphabetic property).
bool TextIsLetter(uint32_t code);
