// The floor of a windowed start-up: the least a LuaJIT + SDL2 host must do before a game's
// script runs. It opens the window and GL context the host's renderer asks for first (OpenGL ES
// 3.0, double-buffered, 720x1280 unless given WxH), opens a Lua state with the standard
// libraries, runs the chunk in the file it is given and quits. Exit status: the chunk's number.
#include <SDL.h>
#include <lua.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_floor CHUNK.lua [WxH]\n");
        return 2;
    }
    int width = 720, height = 1280;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) return 2;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("startup", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
        return 1;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    int status = 1;
    if (luaL_dofile(L, argv[1]) == 0)
        status = static_cast<int>(lua_tonumber(L, -1));
    else
        std::fprintf(stderr, "startup_floor: %s\n", lua_tostring(L, -1));
    lua_close(L);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
