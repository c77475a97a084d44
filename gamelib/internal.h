// Contracts between the library's services; never included by the program.
// Each block names the file that implements it. SDL types may appear here, GL types may not.

#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace gamelib {

struct ModelData;

// ---- platform.cpp: text conversion and formatting --------------------------------------

std::string Utf16ToUtf8(const char16_t* text);  // nullptr gives ""
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);  // invalid bytes become U+FFFD
std::string ShiftJisToUtf8(std::string_view text);  // invalid bytes become U+FFFD
// wsprintfW's formatter: writes at most `capacity` characters including the terminator and
// returns the count written without it. capacity 0 writes nothing.
int32_t FormatWide(char16_t* out, std::size_t capacity, const char16_t* format, va_list args);

// ---- files.cpp: every file the library reads goes through here --------------------------

// Reads the whole file named by a UTF-8 path ('/' or '\' separators, relative to the working
// directory) through the archive resolver of SetArchiveExtension. false when it cannot be read.
bool ReadGameFile(std::string_view path, std::vector<uint8_t>& bytes);
// Joins a model's folder and a texture name found in it ('\' as separator). Empty when the
// name is absolute or its ".." parts leave the folder.
std::string ResolveBeside(std::string_view modelPath, std::string_view relativeName);
// Forgets every archive opened so far (their indexes and open files); EndLibrary and tests.
void FilesReset();

// ---- instance_lock.cpp ----------------------------------------------------------------

bool AcquireSingleInstanceLock();  // false while another copy holds it
void ReleaseSingleInstanceLock();

// ---- input.cpp ------------------------------------------------------------------------

void InputStart();  // after SDL's joystick and event subsystems: default key table, joypads
void InputStop();
void InputHandleEvent(const SDL_Event& event);  // called by PumpWindowMessages for each event

// ---- audio.cpp ------------------------------------------------------------------------

void AudioStart();  // opens the mixer (falling back to the dummy driver); never fails the start
void AudioStop();   // halts and frees every sound and the music

// ---- models.cpp -----------------------------------------------------------------------

void ModelsReset();  // frees every model handle (EndLibrary), GPU copies included

// ---- render.cpp / text.cpp ------------------------------------------------------------

bool RenderStart(int32_t width, int32_t height, int32_t samples);  // with a current GL context
void RenderStop();
void TextStop();
// render_model.cpp: makes a loaded model's GPU copy at once while the renderer runs, so the
// frames that draw it build nothing (otherwise its first draw does). May throw bad_alloc.
void PrepareModelDrawing(const ModelData& data);

}  // namespace gamelib
