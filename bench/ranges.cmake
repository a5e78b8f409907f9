cbc_add_bench(NAME cbc_bench_ranges SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ranges_bench.cpp LIBS cbc_analyzer)
