# The serial reader (the port opened and read on a worker thread, cut into chunks), Start and Stop,
# and the port list.
target_sources(cbc_link PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/seriallink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/seriallink.h
  ${CMAKE_CURRENT_LIST_DIR}/serialreader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialreader.h
  ${CMAKE_CURRENT_LIST_DIR}/comports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comports.h
  ${CMAKE_CURRENT_LIST_DIR}/serialcontrol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialcontrol.h
  ${CMAKE_CURRENT_LIST_DIR}/portaccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/portaccess.h
)
