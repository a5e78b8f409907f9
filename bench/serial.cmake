# A measurement run, not a benchmark: the CPU the serial reader takes at the analyzer's sustained rate.
# Run it by hand (it takes a minute): cbc_measure_serial_cpu [--seconds S] [--slice BYTES]
if(UNIX) # it feeds the reader through a pseudo terminal
add_executable(cbc_measure_serial_cpu ${CMAKE_CURRENT_LIST_DIR}/measure_serial_cpu.cpp)
target_link_libraries(cbc_measure_serial_cpu PRIVATE cbc_compile_options cbc_link cbc_analyzer_sim util)
endif()
