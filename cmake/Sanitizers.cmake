# Checked builds of the whole tree, each in a build folder of its own (tools/run-tests.sh makes them):
#
#   RAVAZED_SANITIZE=address  AddressSanitizer + UndefinedBehaviorSanitizer (leaks included); any
#                             undefined behaviour stops the program
#   RAVAZED_SANITIZE=thread   ThreadSanitizer
#   RAVAZED_FUZZ=ON           also the fuzz targets of tests/fuzz on libFuzzer (clang only). The whole
#                             tree is then compiled with libFuzzer's coverage instrumentation, so
#                             one AddressSanitizer folder serves both the unit tests and the fuzz
#                             targets.
#
# The flags apply to every target defined after this file is included, so code added later is
# checked without further edits.
set(RAVAZED_SANITIZE "" CACHE STRING "Sanitizer build of the whole tree: address, thread or empty")
set_property(CACHE RAVAZED_SANITIZE PROPERTY STRINGS "" address thread)
option(RAVAZED_FUZZ "Build the fuzz targets of tests/fuzz (libFuzzer, needs clang)" OFF)

set(RAVAZED_FUZZ_TARGETS OFF)
if(RAVAZED_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(RAVAZED_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT RAVAZED_SANITIZE STREQUAL "")
  message(FATAL_ERROR "RAVAZED_SANITIZE must be address, thread or empty, not \"${RAVAZED_SANITIZE}\"")
endif()

if(RAVAZED_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "RAVAZED_FUZZ needs clang (libFuzzer); the fuzz targets are not built with ${CMAKE_CXX_COMPILER_ID}")
  else()
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(RAVAZED_FUZZ_TARGETS ON)
  endif()
endif()
