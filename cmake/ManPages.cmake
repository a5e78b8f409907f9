# cbcdesk(1) and cbcdesk-analyzer-sim(1), made at build time from the programs' --help, so the page
# never says other than the program.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(STATUS "help2man not found: no manual pages")
  return()
endif()
set(man_dir ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man_dir})
add_custom_command(OUTPUT ${man_dir}/cbcdesk.1
  COMMAND ${CMAKE_SOURCE_DIR}/cmake/manpage.sh $<TARGET_FILE:cbcdesk> ${CMAKE_SOURCE_DIR}/docs/man/cbcdesk.h2m
          ${man_dir}/cbcdesk.1
  DEPENDS cbcdesk ${CMAKE_SOURCE_DIR}/cmake/manpage.sh ${CMAKE_SOURCE_DIR}/docs/man/cbcdesk.h2m
  COMMENT "Writing the manual page cbcdesk(1)")
add_custom_command(OUTPUT ${man_dir}/cbcdesk-analyzer-sim.1
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${HELP2MAN} --no-info --section=1
          --manual=cbcdesk-tools "--name=analyzer simulator for testing and training with cbcdesk"
          --include=${CMAKE_SOURCE_DIR}/docs/man/cbcdesk-analyzer-sim.h2m
          --output=${man_dir}/cbcdesk-analyzer-sim.1 $<TARGET_FILE:cbcdesk-analyzer-sim>
  DEPENDS cbcdesk-analyzer-sim ${CMAKE_SOURCE_DIR}/docs/man/cbcdesk-analyzer-sim.h2m
  COMMENT "Writing the manual page cbcdesk-analyzer-sim(1)")
add_custom_target(cbcdesk-manpages ALL DEPENDS ${man_dir}/cbcdesk.1 ${man_dir}/cbcdesk-analyzer-sim.1)
install(FILES ${man_dir}/cbcdesk.1 ${man_dir}/cbcdesk-analyzer-sim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
