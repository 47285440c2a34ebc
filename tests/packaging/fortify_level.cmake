# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -P fortify_level.cmake
#
# Configures the project as a user or a distribution would, with the flags of
# each row, and asks the compiler, with the command line the build gives a
# model file, which level of checked string and memory functions
# (_FORTIFY_SOURCE) the code is compiled at. Flags that choose a level keep
# it; without one a Release build gets 2.

# Each row: a name, the build type, CMAKE_CXX_FLAGS, CMAKE_CXX_FLAGS_RELEASE
# ("-" for CMake's own), and the level the compiler must see ("none": not
# defined at all).
set(rows
  "Release with no flags of its own|Release|-|-|2"
  "a distribution's =3 (dpkg-buildflags) in Release|Release|-g -O2 -D_FORTIFY_SOURCE=3|-|3"
  "a distribution's =3 with its own build type|None|-g -O2 -D_FORTIFY_SOURCE=3|-|3"
  "=1 in the Release flags|Release|-|-O3 -DNDEBUG -D_FORTIFY_SOURCE=1|1"
  "switched off by -U|Release|-U_FORTIFY_SOURCE|-|none"
)

set(failures 0)
set(index 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 build_type)
  list(GET fields 2 flags)
  list(GET fields 3 release_flags)
  list(GET fields 4 expected)
  math(EXPR index "${index} + 1")
  set(tree "${WORK_DIR}/case${index}")
  file(REMOVE_RECURSE "${tree}")

  set(options -G "${GENERATOR}" -S "${SOURCE_DIR}" -B "${tree}"
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${build_type}
    -DPOPULATION_BUILD_TESTS=OFF -DPOPULATION_BUILD_BENCHMARKS=OFF)
  if(NOT flags STREQUAL "-")
    list(APPEND options "-DCMAKE_CXX_FLAGS=${flags}")
  endif()
  if(NOT release_flags STREQUAL "-")
    list(APPEND options "-DCMAKE_CXX_FLAGS_RELEASE=${release_flags}")
  endif()
  # A CXXFLAGS of the environment would seed CMAKE_CXX_FLAGS and change the row.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=CXXFLAGS
      "${CMAKE_COMMAND}" ${options}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${name}: configuring failed:\n${output}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()

  # The compile command of one model file, as the build runs it.
  file(READ "${tree}/compile_commands.json" commands)
  string(JSON count LENGTH "${commands}")
  math(EXPR last "${count} - 1")
  set(command "")
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file MATCHES "/model/[^/]+\\.cpp$")
      string(JSON command GET "${commands}" ${i} command)
      break()
    endif()
  endforeach()
  if(command STREQUAL "")
    message(SEND_ERROR "${name}: no model file in compile_commands.json")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()

  # The same command, preprocessing nothing and printing the macros it defines.
  separate_arguments(arguments UNIX_COMMAND "${command}")
  set(probe)
  set(skip FALSE)
  foreach(argument IN LISTS arguments)
    if(skip)
      set(skip FALSE)
    elseif(argument MATCHES "^-(o|c|MF|MT|MQ)$")
      set(skip TRUE)
    elseif(NOT argument MATCHES "^-M")
      list(APPEND probe "${argument}")
    endif()
  endforeach()
  execute_process(COMMAND ${probe} -E -dM -x c++ /dev/null
    RESULT_VARIABLE status OUTPUT_VARIABLE macros ERROR_VARIABLE diagnostics)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${name}: the compiler failed on its own command line:\n${diagnostics}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  if(macros MATCHES "#define _FORTIFY_SOURCE ([^\n]*)")
    set(actual "${CMAKE_MATCH_1}")
  else()
    set(actual none)
  endif()
  # A second definition that happens to repeat the first is still one too many:
  # GCC warns of it, and warnings are errors in the release preset.
  if(diagnostics MATCHES "_FORTIFY_SOURCE")
    message(SEND_ERROR "${name}: the compiler complains of _FORTIFY_SOURCE:\n${diagnostics}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT actual STREQUAL expected)
    message(SEND_ERROR "${name}: _FORTIFY_SOURCE is ${actual}, not ${expected}; the command:\n"
      "${command}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${name}: _FORTIFY_SOURCE ${actual}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the cases failed")
endif()
