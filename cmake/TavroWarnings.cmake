# The one place for compiler flags: warnings on everywhere, sanitizers when
# asked for.
#
# Beyond -Wall -Wextra, the warnings that catch real faults here at no cost:
# a name hiding another (-Wshadow), extensions of one compiler (-Wpedantic),
# a case falling into the next unmarked (-Wimplicit-fallthrough), a function
# with external linkage and no declaration in a header, so either unused or
# meant to be static (-Wmissing-declarations), a polymorphic class deleted
# through a base without a virtual destructor (-Wnon-virtual-dtor), a cast
# that drops const (-Wcast-qual) and a format string that cannot be checked
# (-Wformat=2).
function(tavro_target_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wpedantic
    -Wimplicit-fallthrough -Wmissing-declarations -Wcast-qual -Wformat=2
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
  # g++ 12 reports overlaps that cannot happen inside std::string's own
  # copies when it inlines them at -O2 and above (a known false positive of
  # that release, fixed in 13); the warning stays on for every other compiler.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TAVRO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TAVRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer: every library is built with coverage instrumentation and the
# address and undefined-behaviour sanitizers, so the fuzz targets (linked
# with -fsanitize=fuzzer in tests/CMakeLists.txt) are guided through the
# program's own code; -O1 keeps the runs fast. Needs clang.
if(TAVRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVRO_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-fsanitize=fuzzer-no-link,address,undefined;-fno-omit-frame-pointer;-fno-sanitize-recover=undefined;-O1>")
  add_link_options(-fsanitize=address,undefined)
endif()
