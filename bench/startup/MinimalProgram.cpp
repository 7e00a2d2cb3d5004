// The smallest program of the client's kind, the yardstick of the client's start-up: one SDL2
// window of the client's size with an OpenGL 3.3 core context, one OpenAL device and context,
// a cleared frame presented as soon as both exist, and then cleared frames at 60 a second
// until a termination signal or a window close. It does nothing else, so its first frame and
// its resident memory are what SDL, the OpenGL driver and OpenAL cost by themselves.
#include <SDL.h>
#include <AL/al.h>
#include <AL/alc.h>

#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t g_Quit = 0;
void OnSignal(int) { g_Quit = 1; }
}  // namespace

int main() {
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_Window* window = SDL_CreateWindow("Minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) {
    std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  ALCdevice* device = alcOpenDevice(nullptr);
  ALCcontext* sound = device ? alcCreateContext(device, nullptr) : nullptr;
  if (sound) alcMakeContextCurrent(sound);
  else std::fprintf(stderr, "no OpenAL device or context\n");

  using ClearColorFunction = void (*)(float, float, float, float);
  using ClearFunction = void (*)(unsigned);
  auto clearColor = reinterpret_cast<ClearColorFunction>(SDL_GL_GetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<ClearFunction>(SDL_GL_GetProcAddress("glClear"));
  const unsigned kColourAndDepth = 0x00004000u | 0x00000100u;
  clearColor(0.0f, 0.0f, 0.0f, 1.0f);
  while (!g_Quit) {
    clear(kColourAndDepth);
    SDL_GL_SwapWindow(window);
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) g_Quit = 1;
    SDL_Delay(16);
  }

  if (sound) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(sound);
  }
  if (device) alcCloseDevice(device);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
