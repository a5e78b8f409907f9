# A patient's history and trend over the ten-year records (built by cbc_bench_records). Not part of make test.
cbc_add_bench(NAME cbc_bench_history SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/history_bench.cpp LIBS cbc_records)
