cbc_add_bench(NAME cbc_bench_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/import_bench.cpp
              LIBS cbc_station cbc_test_support cbc_analyzer_sim)
target_compile_definitions(cbc_bench_import PRIVATE
  CBCDESK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/import/fixtures")
