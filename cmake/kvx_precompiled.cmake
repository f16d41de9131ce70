# Shared precompiled headers, with clang (KVX_PCH, on by default there).
#
# Parsing the same standard, JSON, Qt and GoogleTest headers again was about
# half of the compile time of a test file and a third of a library file's.
# Each header below is compiled once per build and loaded by every file of
# its kind:
#   kvx_pch_tests  cmake/pch/tests.h  the test programs (kvx_add_gtest)
#   kvx_pch_tests_qt cmake/pch/tests_qt.h  those of them that use Qt Widgets
#   kvx_pch_qt     cmake/pch/qt.h     libraries and programs that use Qt Widgets
#   kvx_pch_plain  cmake/pch/plain.h  the other libraries
# (and the simulated SolidWorks's own, with the geometry kernel's headers).
# clang loads a precompiled header only into a file compiled with the same
# optimisation and position independence, and with every macro definition
# of the header's own command line; more definitions are allowed. So each
# header's target defines only what all of its users define, test files are
# compiled as position-independent code (the Qt ones are anyway), and
# programs that do not use Qt (position-independent executables) and
# libraries that use Qt without its widgets go without.
# Files still include what they use: with GCC, which would not load a
# header built with other definitions, or with KVX_PCH off, they compile the
# same.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(KVX_PCH "Compile with shared precompiled headers" ON)
else()
  set(KVX_PCH OFF)
endif()

# kvx_add_pch(<target> <header> [OPTIONS ...] [LIBS ...])
# A shared precompiled header: <header> (a path below the source folder)
# compiled with the build's flags, <OPTIONS> and what <LIBS> bring; other
# targets take it with target_precompile_headers(... REUSE_FROM <target>).
# The header is named as <header>, found through the source folder, so that
# what CMake generates around it is the same in every checkout; its
# compiler launcher (cmake/pch/launch.sh) writes the checksum that ccache
# hashes in its place.
function(kvx_add_pch name header)
  cmake_parse_arguments(P "" "" "OPTIONS;LIBS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/anchor.cpp)
  target_compile_options(${name} PRIVATE ${P_OPTIONS})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_precompile_headers(${name} PRIVATE "<${header}>")
  set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
    "bash;${CMAKE_SOURCE_DIR}/cmake/pch/launch.sh;${CMAKE_SOURCE_DIR};${CMAKE_BINARY_DIR}")
endfunction()

if(KVX_PCH)
  # A header compiled without the times of the files it holds, which a
  # touched but unchanged file would otherwise make clang refuse.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  # Files load a header by the driver's own option (CMake's default passes
  # it, and the header's text besides, through -Xclang): ccache writes the
  # path of an option it knows relative to the checkout, so the command it
  # hashes is the same in every checkout.
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include-pch <PCH_FILE>)
  list(APPEND KVX_TEST_COMPILE_OPTIONS -fPIC)
  kvx_add_pch(kvx_pch_tests cmake/pch/tests.h
    OPTIONS ${KVX_TEST_COMPILE_OPTIONS} LIBS GTest::gtest GTest::gmock)
  kvx_add_pch(kvx_pch_plain cmake/pch/plain.h)
  find_package(Qt6 QUIET COMPONENTS Widgets)
  if(Qt6Widgets_FOUND)
    kvx_add_pch(kvx_pch_qt cmake/pch/qt.h LIBS Qt6::Widgets)
    kvx_add_pch(kvx_pch_tests_qt cmake/pch/tests_qt.h
      OPTIONS ${KVX_TEST_COMPILE_OPTIONS} LIBS GTest::gtest GTest::gmock Qt6::Widgets)
  endif()
endif()

# Every target defined in <dir> and below it.
function(_kvx_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _kvx_targets_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Which Qt <target> compiles with, through what it links and what those
# link publicly: WIDGETS, OTHER (Qt without its widgets) or NONE.
function(_kvx_qt_use target out)
  set(queue ${target})
  set(seen)
  set(use NONE)
  # (A list whose last item ends in "-NOTFOUND" reads as false in while().)
  while(NOT "${queue}" STREQUAL "")
    list(POP_FRONT queue t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6::Widgets$")
      set(${out} WIDGETS PARENT_SCOPE)
      return()
    elseif(t MATCHES "^Qt6::")
      set(use OTHER)
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    set(props INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${t} TYPE)
    if(t STREQUAL target AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND props LINK_LIBRARIES)
    endif()
    foreach(prop ${props})
      get_target_property(libs ${t} ${prop})
      if(NOT libs)
        continue()
      endif()
      foreach(lib ${libs})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        list(APPEND queue ${lib})
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${use} PARENT_SCOPE)
endfunction()

# Gives every test program, library and Qt program of the project that has
# no precompiled header of its own the shared one of its kind. Called once,
# after every target is defined.
function(kvx_precompile_targets)
  if(NOT KVX_PCH)
    return()
  endif()
  _kvx_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    if(t MATCHES "^kvx_pch_")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reused)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    _kvx_qt_use(${t} qt)
    get_target_property(gtest ${t} KVX_GTEST)
    if(gtest)
      if(qt STREQUAL "WIDGETS" AND TARGET kvx_pch_tests_qt)
        target_precompile_headers(${t} REUSE_FROM kvx_pch_tests_qt)
      else()
        target_precompile_headers(${t} REUSE_FROM kvx_pch_tests)
      endif()
    elseif(qt STREQUAL "WIDGETS" AND TARGET kvx_pch_qt)
      target_precompile_headers(${t} REUSE_FROM kvx_pch_qt)
    elseif(qt STREQUAL "NONE" AND NOT type STREQUAL "EXECUTABLE")
      target_precompile_headers(${t} REUSE_FROM kvx_pch_plain)
    endif()
  endforeach()
endfunction()
