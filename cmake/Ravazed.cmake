# ravazed_library(NAME DIR <dir> [MATCH <regex>] [EXCLUDE <regex>] [DEPS ...])
# Makes a static library from the .cpp files of DIR (not its subfolders) whose file name matches MATCH
# and not EXCLUDE. A group with no sources yet becomes an interface library, so targets can name it early.
function(ravazed_library name)
  cmake_parse_arguments(A "" "DIR;MATCH;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.c")
  set(srcs "")
  foreach(f IN LISTS all)
    get_filename_component(base "${f}" NAME)
    if(A_MATCH AND NOT base MATCHES "${A_MATCH}")
      continue()
    endif()
    if(A_EXCLUDE AND base MATCHES "${A_EXCLUDE}")
      continue()
    endif()
    list(APPEND srcs "${f}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${A_DIR}")
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${A_DIR}")
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# ravazed_tests(NAME DIR <dir> [TIMEOUT <seconds>] [GROUPS <group>...] DEPS ...): one GoogleTest
# program from the .cpp files of DIR; each test is a CTest entry of its own and may take TIMEOUT
# seconds (default 120).
#
# A group "<entry>=<suite>,<suite>..." runs those suites' tests (parameterized ones included) in
# one process, CTest entry NAME.<entry>, so that they share what the program makes once for all its
# tests (e.g. a whole panel). The entry may take GROUP_TIMEOUT seconds (default 900); a failure
# names the test in its output. COST gives all the program's entries that CTest cost, so that a run
# starts them first (before CTest has timed them).
function(ravazed_tests name)
  cmake_parse_arguments(A "" "DIR;TIMEOUT;GROUP_TIMEOUT;COST" "DEPS;GROUPS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  if(NOT A_GROUP_TIMEOUT)
    set(A_GROUP_TIMEOUT 900)
  endif()
  set(cost "")
  if(A_COST)
    set(cost COST ${A_COST})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE "${A_DIR}" "${PROJECT_SOURCE_DIR}/tests/support")
  target_link_libraries(${name} PRIVATE ${A_DEPS} ravazed_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # The grouped suites leave the per-test entries: a negative filter of all of them.
  set(grouped "")
  foreach(group IN LISTS A_GROUPS)
    string(REPLACE "=" ";" parts "${group}")
    list(GET parts 0 entry)
    list(GET parts 1 suites)
    string(REPLACE "," ";" suites "${suites}")
    set(filter "")
    foreach(suite IN LISTS suites)
      list(APPEND filter "${suite}.*" "*/${suite}.*")
    endforeach()
    list(APPEND grouped ${filter})
    string(REPLACE ";" ":" filter "${filter}")
    add_test(NAME ${name}.${entry} COMMAND ${name} --gtest_filter=${filter})
    # A filter that no longer matches (a suite renamed) must not pass unnoticed.
    set_tests_properties(${name}.${entry} PROPERTIES TIMEOUT ${A_GROUP_TIMEOUT} FAIL_REGULAR_EXPRESSION "Running 0 tests" ${cost})
  endforeach()
  if(grouped)
    string(REPLACE ";" ":" grouped "${grouped}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${grouped}" PROPERTIES TIMEOUT ${A_TIMEOUT} ${cost})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${A_TIMEOUT} ${cost})
  endif()
endfunction()

# ---- Description files ----
# The key of the encrypted description files: 32 hexadecimal digits, k0 first. The programs get it
# compiled in as their default (the environment variable RAVAZED_TEA_KEY replaces it at run time);
# the build encrypts the descriptions with it. It is kept out of command lines and build logs: the
# programs read it from a generated header, the encryption tool from a key file.
set(RAVAZED_TEA_KEY "3b183d0ef322873265b4450cc652f56d" CACHE STRING
    "Key of the encrypted description files (32 hexadecimal digits)")
string(LENGTH "${RAVAZED_TEA_KEY}" _ravazed_key_length)
if(NOT RAVAZED_TEA_KEY MATCHES "^[0-9A-Fa-f]+$" OR NOT _ravazed_key_length EQUAL 32)
  message(FATAL_ERROR "RAVAZED_TEA_KEY must be exactly 32 hexadecimal digits (its value is not shown)")
endif()
set(RAVAZED_TEA_KEY_DIR "${CMAKE_BINARY_DIR}/tea-key")
set(RAVAZED_TEA_KEY_FILE "${RAVAZED_TEA_KEY_DIR}/key.txt")
# Written only when the key changes, so what depends on them is redone exactly then.
file(CONFIGURE OUTPUT "${RAVAZED_TEA_KEY_FILE}" CONTENT "${RAVAZED_TEA_KEY}\n")
file(CONFIGURE OUTPUT "${RAVAZED_TEA_KEY_DIR}/tea_default_key.h"
     CONTENT "#pragma once\n#define RAVAZED_TEA_DEFAULT_KEY \"${RAVAZED_TEA_KEY}\"\n")

# ravazed_encrypt_resource(<xml> <tea>): encrypts a plain description into <tea> with the build's
# key (ravazed-encrypt). Redone when the XML, the key or the tool changes. Makes a target that is
# part of the default build and names it in RAVAZED_ENCRYPT_TARGET (parent scope), so that what
# reads the file can depend on it.
function(ravazed_encrypt_resource xml tea)
  get_filename_component(dir "${tea}" DIRECTORY)
  add_custom_command(OUTPUT "${tea}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ravazed-encrypt "${xml}" "${tea}" --key-file "${RAVAZED_TEA_KEY_FILE}"
    DEPENDS "${xml}" ravazed-encrypt "${RAVAZED_TEA_KEY_FILE}"
    COMMENT "Encrypting ${xml}"
    VERBATIM)
  string(MD5 hash "${tea}")
  string(SUBSTRING "${hash}" 0 10 hash)
  set(target "ravazed_encrypt_${hash}")
  add_custom_target(${target} ALL DEPENDS "${tea}")
  set(RAVAZED_ENCRYPT_TARGET ${target} PARENT_SCOPE)
endfunction()

# ravazed_stage_resources([UICONFIG <xml>] [SYSEX <xml>]): stages the programs' default resource
# folder <build>/resources: the two encrypted descriptions and a copy of the source tree's
# resources/img/ when that folder exists. The descriptions come from the given XML files (which may
# be generated during the build), else from resources/descriptions/uiconfig.xml and sysex.xml when
# they exist; an absent one is skipped (the editor reports it missing at start-up). Copying never
# deletes: files that other build steps write into the folder stay. Target: ravazed_resources.
function(ravazed_stage_resources)
  cmake_parse_arguments(A "" "UICONFIG;SYSEX" "" ${ARGN})
  set(out "${PROJECT_BINARY_DIR}/resources")
  set(deps "")
  foreach(doc UICONFIG SYSEX)
    string(TOLOWER ${doc} name)
    if(A_${doc})
      set(xml "${A_${doc}}")
    elseif(EXISTS "${PROJECT_SOURCE_DIR}/resources/descriptions/${name}.xml")
      set(xml "${PROJECT_SOURCE_DIR}/resources/descriptions/${name}.xml")
    else()
      message(STATUS "resources/descriptions/${name}.xml is absent: no ${name}.tea is staged")
      continue()
    endif()
    ravazed_encrypt_resource("${xml}" "${out}/${name}.tea")
    list(APPEND deps ${RAVAZED_ENCRYPT_TARGET})
  endforeach()
  set(images "")
  if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/resources/img")
    file(GLOB images CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/img/*")
  endif()
  if(images)
    set(copies "")
    foreach(f IN LISTS images)
      get_filename_component(base "${f}" NAME)
      list(APPEND copies "${out}/img/${base}")
    endforeach()
    add_custom_command(OUTPUT ${copies}
      COMMAND ${CMAKE_COMMAND} -E make_directory "${out}/img"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${images} "${out}/img"
      DEPENDS ${images}
      COMMENT "Staging the panel images"
      VERBATIM)
    add_custom_target(ravazed_resource_images ALL DEPENDS ${copies})
    list(APPEND deps ravazed_resource_images)
  endif()
  add_custom_target(ravazed_resources ALL)
  if(deps)
    add_dependencies(ravazed_resources ${deps})
  endif()
endfunction()
