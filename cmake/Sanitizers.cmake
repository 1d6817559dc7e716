# SANITIZE=address,undefined builds everything with those sanitizers (ASan
# brings LeakSanitizer along). FUZZ=ON (clang only) instruments everything for
# libFuzzer and links the fuzz targets as libFuzzer programs; without it they
# are built with a driver that replays their corpus as a test.
set(SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with (address,undefined)")
option(FUZZ "Build the fuzz targets as libFuzzer programs (needs clang)" OFF)

if(SANITIZE)
  add_compile_options(-fsanitize=${SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SANITIZE})
endif()

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
