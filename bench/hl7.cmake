cbc_add_bench(NAME cbc_bench_hl7 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hl7_bench.cpp LIBS cbc_exchange cbc_analyzer)
