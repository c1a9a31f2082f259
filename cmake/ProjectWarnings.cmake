add_library(projectWarnings INTERFACE)
target_compile_options(projectWarnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wimplicit-fallthrough -Wmissing-declarations)
if(TILVERN_WERROR)
  target_compile_options(projectWarnings INTERFACE -Werror)
endif()
