cbc_add_bench(NAME cbc_bench_qc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qc_bench.cpp LIBS cbc_qc_chart)
