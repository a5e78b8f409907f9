cbc_add_bench(NAME cbc_bench_report SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/report_bench.cpp LIBS cbc_app cbc_test_support)
target_include_directories(cbc_bench_report PRIVATE ${PROJECT_SOURCE_DIR}/tests/histogram)
