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

# CBCDESK_SANITIZE builds every target, tests included, under AddressSanitizer and UndefinedBehaviorSanitizer
# (make test-sanitize). Any undefined behaviour stops the run instead of printing and going on.
option(CBCDESK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(CBCDESK_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "CBCDESK_SANITIZE needs GCC or Clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
