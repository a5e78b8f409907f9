# Ten years of records: built once into CBCDESK_BENCH_CACHE (outside the sources' version control),
# then searched and clicked. Not part of make test.
cbc_add_bench(NAME cbc_bench_records SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/records_bench.cpp
              LIBS cbc_records cbc_records_ui cbc_station cbc_test_support)
target_include_directories(cbc_bench_records PRIVATE ${PROJECT_SOURCE_DIR}/tests/histogram)
target_compile_definitions(cbc_bench_records PRIVATE CBCDESK_BENCH_CACHE="${PROJECT_SOURCE_DIR}/build-bench")
