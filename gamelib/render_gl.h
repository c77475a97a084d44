// What the window, the renderer and the text service share about the live GL context: the
// window, the screen size, the draw area and a shader helper. Used by window.cpp, render.cpp
// and text.cpp only.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

struct SDL_Window;

namespace gamelib {

SDL_Window* MainWindow();  // window.cpp; nullptr while the library is not started

bool RenderActive();    // a context is current and RenderStart succeeded
int32_t ScreenWidth();  // the client area, pixels
int32_t ScreenHeight();
// Bumped by every RenderStart: GPU objects made under an older number died with their context.
uint64_t ContextGeneration();

// The draw area in screen pixels, top-left origin, right and bottom edges excluded.
struct DrawArea {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
const DrawArea& CurrentDrawArea();

// render_model.cpp: the model programs, made and deleted with the renderer; false (after
// logging) when a program does not build.
bool StartModelDrawing();
void StopModelDrawing();

// Builds a program from GLSL 3.30 sources; 0 (after logging to stderr) when it fails.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource);

}  // namespace gamelib
