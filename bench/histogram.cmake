cbc_add_bench(NAME cbc_bench_histogram SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/histogram_bench.cpp LIBS cbc_histogram_ui)
target_include_directories(cbc_bench_histogram PRIVATE ${PROJECT_SOURCE_DIR}/tests/histogram)
