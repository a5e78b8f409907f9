# The operator's guide: docs/guide/*.md made into HTML at build time, with its pictures, opened from
# the window's 帮助 menu (F1) and installed in share/cbcdesk/guide.
find_program(CMARK_GFM cmark-gfm)
if(NOT CMARK_GFM)
  message(STATUS "cmark-gfm not found: the operator's guide is not built")
  return()
endif()
set(guide_out ${CMAKE_BINARY_DIR}/docs/guide)
file(GLOB guide_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/guide/images/*.png)
add_custom_command(OUTPUT ${guide_out}/index.html
  COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK_GFM} -DSOURCE=${CMAKE_SOURCE_DIR}/docs/guide/operator-guide.md
          -DOUTPUT=${guide_out}/index.html -P ${CMAKE_SOURCE_DIR}/cmake/markdown-page.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/guide/operator-guide.md ${CMAKE_SOURCE_DIR}/cmake/markdown-page.cmake
  COMMENT "Writing the operator's guide")
set(guide_picture_copies)
foreach(picture IN LISTS guide_pictures)
  get_filename_component(name ${picture} NAME)
  add_custom_command(OUTPUT ${guide_out}/images/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${picture} ${guide_out}/images/${name}
    DEPENDS ${picture})
  list(APPEND guide_picture_copies ${guide_out}/images/${name})
endforeach()
add_custom_target(cbcdesk-guide ALL DEPENDS ${guide_out}/index.html ${guide_picture_copies})
install(FILES ${guide_out}/index.html DESTINATION ${CMAKE_INSTALL_DATADIR}/cbcdesk/guide)
if(guide_picture_copies)
  install(FILES ${guide_picture_copies} DESTINATION ${CMAKE_INSTALL_DATADIR}/cbcdesk/guide/images)
endif()
