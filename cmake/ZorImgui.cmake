# Dear ImGui 1.86 with the GLFW 3.3 and OpenGL 3 backends.
#   zor_imgui           the toolkit's core (no window, no renderer) with its FreeType font
#                       builder: the look, the screens, the UI tests
#   zor_imgui_backends  GLFW window and OpenGL 3 renderer: the program only
# Linux takes Debian's libimgui-dev (whose library carries the FreeType builder), libfreetype-dev
# and libglfw3-dev; the backends' sources ship in the package's documentation. The Windows build
# compiles the same release from the sources that scripts/win-deps.sh copies into the dependency
# prefix, with the FreeType it builds there.
if(WIN32)
  set(_imgui_src "${ZOR_WIN_PREFIX}/share/imgui-src")
  if(NOT EXISTS "${_imgui_src}/imgui.cpp")
    message(FATAL_ERROR "No Dear ImGui sources in ${_imgui_src} (run scripts/win-deps.sh)")
  endif()
  find_package(Freetype REQUIRED)
  find_package(ZLIB REQUIRED)
  add_library(zor_imgui STATIC ${_imgui_src}/imgui.cpp ${_imgui_src}/imgui_draw.cpp
                               ${_imgui_src}/imgui_tables.cpp ${_imgui_src}/imgui_widgets.cpp
                               ${_imgui_src}/misc/freetype/imgui_freetype.cpp)
  target_include_directories(zor_imgui SYSTEM PUBLIC ${_imgui_src} ${_imgui_src}/backends
                                                     ${_imgui_src}/misc/freetype)
  # The core asks the input method editor where the text cursor is.
  # FreeType's static library reads gzip-packed fonts with zlib.
  target_link_libraries(zor_imgui PUBLIC Freetype::Freetype ZLIB::ZLIB imm32)
  target_compile_options(zor_imgui PRIVATE -w)
  set(_imgui_backends "${_imgui_src}/backends")
  find_package(glfw3 3.3 CONFIG REQUIRED)
else()
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  add_library(zor_imgui INTERFACE)
  target_link_libraries(zor_imgui INTERFACE PkgConfig::IMGUI PkgConfig::FREETYPE)
  find_path(ZOR_IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
  target_include_directories(zor_imgui SYSTEM INTERFACE ${ZOR_IMGUI_INCLUDE_DIR} ${ZOR_IMGUI_INCLUDE_DIR}/backends)
  find_path(ZOR_IMGUI_BACKENDS_DIR imgui_impl_glfw.cpp
            PATHS /usr/share/doc/libimgui-dev/examples/backends NO_DEFAULT_PATH REQUIRED)
  set(_imgui_backends "${ZOR_IMGUI_BACKENDS_DIR}")
  find_package(glfw3 3.3 REQUIRED)
endif()

add_library(zor_imgui_backends STATIC ${_imgui_backends}/imgui_impl_glfw.cpp
                                      ${_imgui_backends}/imgui_impl_opengl3.cpp)
target_link_libraries(zor_imgui_backends PUBLIC zor_imgui glfw)
target_compile_options(zor_imgui_backends PRIVATE -w)
# The packaged OpenGL loader indexes one past its table while loading; that is its own code,
# so the undefined-behaviour checker is kept off it rather than failing every sanitized start.
if(CMAKE_CXX_FLAGS MATCHES "sanitize=[^ ]*undefined")
  set_source_files_properties(${_imgui_backends}/imgui_impl_opengl3.cpp
    PROPERTIES COMPILE_OPTIONS "-fno-sanitize=undefined")
endif()
if(WIN32)
  target_link_libraries(zor_imgui_backends PUBLIC opengl32 gdi32)
else()
  # The OpenGL 3 backend loads libGL itself.
  target_link_libraries(zor_imgui_backends PUBLIC ${CMAKE_DL_LIBS})
endif()
