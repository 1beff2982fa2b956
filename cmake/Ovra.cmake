# One library per source folder: every .cpp below the folder is part of it, so adding a
# file never needs a build-file edit.
function(ovra_library name)
  cmake_parse_arguments(ARG "" "PCH" "PUBLIC_DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A subsystem whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ovra_warnings(${name})
  ovra_precompile(${name} "${ARG_PCH}")
endfunction()

# Every target compiles with -Wall -Wextra; with OVRA_WERROR (the CI build) a warning fails it.
# Two of g++ 12's reports are not faults, and those two stay off:
# - -Wmissing-field-initializers: a designated initializer that leaves a member to its default
#   constructor (`{.timeout = 20s}` of a struct with a std::string) is reported as missing one;
# - -Wrestrict and -Wstringop-overflow: a short string literal assigned to a std::string, inlined
#   at -O2, is reported as an overlapping copy beyond the largest possible object (inside
#   libstdc++'s basic_string::_M_replace; one report, under either name).
set(OVRA_WARNINGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND OVRA_WARNINGS -Wno-missing-field-initializers -Wno-restrict -Wno-stringop-overflow)
endif()
# Clang's -Wall reports a member function that hides a base class's virtual of the same name
# (-Woverloaded-virtual), which g++ 12 does not look for: the Clang build (scripts/check-clang)
# is the guard against it, so there it stops the build.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND OVRA_WARNINGS -Woverloaded-virtual -Werror=overloaded-virtual)
endif()
if(OVRA_WERROR)
  list(APPEND OVRA_WARNINGS -Werror)
endif()

function(ovra_warnings target)
  target_compile_options(${target} PRIVATE ${OVRA_WARNINGS})
endfunction()

# The same for every target defined below the calling folder (the tests, the benchmarks).
macro(ovra_folder_warnings)
  add_compile_options(${OVRA_WARNINGS})
endmacro()

# Precompiled headers: "std" for the Qt-free libraries, "qt_widgets" for the widget ones.
function(ovra_precompile target kind)
  if(kind)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
  endif()
endfunction()

# Test binaries keep line tables only: enough for a backtrace to name the file and line, at about
# two thirds of the compile time full debug information costs them.
function(ovra_test_debug_info target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
endfunction()

# The test sources of a binary declared BATCHED compile in batches of eight, one compiler run
# per batch: each run loads the precompiled headers (100-190 MB) and parses gtest and Qt once for
# eight files, which costs a clean build less than half the CPU time of one run per file. The
# files of a batch share one translation unit, so names a test file keeps to itself (anonymous
# namespaces, static functions, `using namespace`) must not clash with another file's of the
# same binary; a file whose helpers do is named after ALONE and compiles by itself.
# OVRA_UNITY_TESTS=OFF compiles every file by itself.
# g++ takes a batched file for a header and reports each TEST_F whose fixture sits in an
# anonymous namespace as a header class with an internal base (-Wsubobject-linkage); the
# fixture is that file's own, as it is in a file compiled by itself, so the report stays off.
option(OVRA_UNITY_TESTS "Compile the test sources in batches" ON)
function(ovra_test_unity target)
  if(OVRA_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    foreach(file IN LISTS ARGN)
      set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
endfunction()

# One GoogleTest binary per library, made of every .cpp in tests/<folder>.
function(ovra_test name)
  cmake_parse_arguments(ARG "BATCHED" "PCH" "LIBS;ALONE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ovra_testkit)
  target_compile_definitions(${name} PRIVATE OVRA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  ovra_test_debug_info(${name})
  ovra_precompile(${name} "${ARG_PCH}")
  if(ARG_BATCHED)
    ovra_test_unity(${name} ${ARG_ALONE})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Release builds take Debian's hardening flags from dpkg-buildflags (stack protector,
# _FORTIFY_SOURCE, format checks, full RELRO with bind-now) and link position-independent
# executables. The optimisation level and debug information stay the build type's, and the
# other build types stay as they are.
function(ovra_release_build_flags)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags not found: the release build is not hardened")
    return()
  endif()
  set(env ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
          "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${env} ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE ${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  set(CMAKE_C_FLAGS "${CMAKE_C_FLAGS} ${CPPFLAGS} ${CFLAGS}" PARENT_SCOPE)
  set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${CPPFLAGS} ${CXXFLAGS}" PARENT_SCOPE)
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS "${CMAKE_${kind}_LINKER_FLAGS} ${LDFLAGS}" PARENT_SCOPE)
  endforeach()
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  message(STATUS "Release build flags from dpkg-buildflags: ${CPPFLAGS} ${CXXFLAGS} ${LDFLAGS}")
endfunction()
