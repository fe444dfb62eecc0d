# Shared build settings and the one-library-per-folder helper.

set(ZELVINT_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)
if(ZELVINT_WERROR)
  list(APPEND ZELVINT_WARNINGS -Werror)
endif()

if(ZELVINT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Compressed debug sections and no position-independent executables: the two dozen statically
  # linked test programs otherwise take 8 GB of disk (a third of it dynamic relocations).
  add_compile_options(-gz)
  add_link_options(-gz -no-pie)
  # GCC's flow analysis reports uninitialised reads inside the standard library's own code (std::regex,
  # std::function) once the sanitizers' checks are optimised together; they are not ours to fix.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND ZELVINT_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()

# zelvint_library(NAME DIR [DEPS...]): a static library of every .cpp under DIR.
function(zelvint_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${zelvint_SOURCE_DIR}/${dir}/*.cpp")
  # Sources of one platform only: the page's (web/ folders, web_*.cpp) or the desktop's (listed in
  # cmake/web.cmake).
  if(EMSCRIPTEN)
    foreach(desktop_only ${ZELVINT_DESKTOP_ONLY_SOURCES})
      list(REMOVE_ITEM srcs "${zelvint_SOURCE_DIR}/${desktop_only}")
    endforeach()
  else()
    list(FILTER srcs EXCLUDE REGEX "/web/|/web_[^/]*\\.cpp$")
  endif()
  if(NOT srcs)
    set(stub "${zelvint_BINARY_DIR}/stubs/${name}_empty.cpp")
    file(WRITE "${stub}" "// ${dir} has no sources yet.\nnamespace { [[maybe_unused]] int empty_unit = 0; }\n")
    set(srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  # Private: programs get the source root through zelvint::game, never from a single library.
  target_include_directories(${name} PRIVATE "${zelvint_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${ZELVINT_WARNINGS})
  # Our own libraries are always linked whole, everywhere they appear, so the static
  # registrations of component types and loaders are never dropped by the linker.
  foreach(dep ${ARGN})
    set(dep_type "")
    if(TARGET ${dep})
      get_target_property(dep_type ${dep} TYPE)
    endif()
    if(dep MATCHES "^zelvint_" AND NOT dep_type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# zelvint_test(NAME DIR): one GoogleTest executable of every .cpp under tests/DIR.
function(zelvint_test name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${zelvint_SOURCE_DIR}/tests/${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${ZELVINT_WARNINGS})
  target_link_libraries(${name} PRIVATE zelvint::game zelvint_test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
      ZELVINT_TEST_DIR="${zelvint_SOURCE_DIR}/tests"
      ZELVINT_BINARY_DIR="${zelvint_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy")
endfunction()
