cbc_add_bench(NAME cbc_bench_line SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/line_bench.cpp LIBS cbc_analyzer)
