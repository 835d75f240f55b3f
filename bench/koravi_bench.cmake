# koravi_bench(NAME SOURCES... LIBS...): a Google Benchmark executable in build/bench/, where
# `make bench` runs every bench_* it finds. Its main prints, after the benchmarks, the
# ratios the sources declare with KORAVI_BENCH_RATIO (bench/support/ratio.h).
include_guard(GLOBAL)

function(koravi_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES} ${CMAKE_SOURCE_DIR}/bench/support/ratio_main.cpp)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${KORAVI_SRC} ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
