# cbc_compile_options carries the language level, the warnings and the Qt string rules for every target.
add_library(cbc_compile_options INTERFACE)
target_compile_features(cbc_compile_options INTERFACE cxx_std_20)
target_compile_definitions(cbc_compile_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  CBCDESK_VERSION="${PROJECT_VERSION}")
if(MSVC)
  target_compile_options(cbc_compile_options INTERFACE /W4 /utf-8 /permissive- $<$<BOOL:${CBCDESK_WERROR}>:/WX>)
else()
  target_compile_options(cbc_compile_options INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${CBCDESK_WERROR}>:-Werror>)
endif()
