# Reception log, stage driver and replay of captured transmissions.
target_sources(cbc_link PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/stagetimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/importdriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay.cpp
)
