# The browser build (emcmake cmake … -DZELVINT_WEB_PREFIX=…): every library comes from the
# prefix that scripts/web-libs fills from Debian's source packages, never from the system.
set(ZELVINT_WEB_PREFIX "" CACHE PATH "Prefix of the libraries built for the browser (scripts/web-libs)")
if(NOT ZELVINT_WEB_PREFIX OR NOT EXISTS "${ZELVINT_WEB_PREFIX}/lib/pkgconfig")
  message(FATAL_ERROR "ZELVINT_WEB_PREFIX must name the browser libraries' prefix (make web builds it)")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${ZELVINT_WEB_PREFIX}/lib/pkgconfig:${ZELVINT_WEB_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
list(PREPEND CMAKE_FIND_ROOT_PATH "${ZELVINT_WEB_PREFIX}")
# pkg-config's answers are cached: a new prefix (scripts/web-deps prints another one when the
# libraries change) asks again instead of keeping paths into the old one.
if(NOT ZELVINT_WEB_PREFIX STREQUAL ZELVINT_WEB_PREFIX_CHECKED)
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(variable ${cached})
    if(variable MATCHES "^(__pkg_config_checked_|pkgcfg_lib_)")
      unset(${variable} CACHE)
    endif()
  endforeach()
  set(ZELVINT_WEB_PREFIX_CHECKED "${ZELVINT_WEB_PREFIX}" CACHE INTERNAL "The prefix pkg-config was asked about")
endif()

# The page has no threads (no special server headers): the start-up's helpers run where they are
# first needed. Exceptions are caught (the data layer reports through them), the memory grows.
# Coroutines hand over to each other with tail calls (symmetric transfer).
add_compile_options(-sDISABLE_EXCEPTION_CATCHING=0 -mtail-call -Wno-deprecated-experimental-coroutine)
include_directories(BEFORE SYSTEM "${zelvint_SOURCE_DIR}/cmake/web")
add_link_options(-sDISABLE_EXCEPTION_CATCHING=0 -mtail-call)

# Files that only the desktop has: the SDL window loop (the page runs its own, on the browser's
# frames) and the D-Bus and GIO services (the page has the browser's).
set(ZELVINT_DESKTOP_ONLY_SOURCES
    engine/platform/sdl/sdl_platform.cpp
    services/desktop_gio.cpp
    services/freedesktop_notifications.cpp)

# Our libraries are linked whole (their static registrations); CMake knows no such feature for
# emscripten, whose linker takes the same flags as GNU ld.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
